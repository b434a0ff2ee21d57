// The device behaviours as the project loader needs them: defaults and object rebuilding.
import type { TypeLookups } from "../model/project_document.ts";
import { syncObjects } from "./objects.ts";
import { defaults } from "./registry.ts";

export const TYPE_LOOKUPS: TypeLookups = { defaults, syncObjects };
