// One row of the translation table: [English, German, Spanish, Chinese].
export type Row = readonly [string, string, string, string];
