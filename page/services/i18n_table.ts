// The translation table: Polish text → [English, German, Spanish, Chinese], gathered from the
// parts of the page that own the texts. A later part's row replaces an earlier one.
import { BASE_ROWS } from "./i18n_rows_base.ts";
import { DEVICE_ROWS } from "./i18n_rows_devices.ts";

import type { Row } from "./i18n_row.ts";

export type { Row };
export const I18N_ROWS: Record<string, Row> = { ...BASE_ROWS, ...DEVICE_ROWS };
