// Localisation: the page is written in Polish and every text it shows passes through T(),
// which looks the Polish text up in one table keyed by the Polish original.
export type Language = "pl" | "en" | "de" | "es" | "zh";

// Column of each target language in the rows of I18N_ENTRIES.
export const I18N_LANG_INDEX: Record<Exclude<Language, "pl">, number> = { en: 0, de: 1, es: 2, zh: 3 };

// Polish text → [English, German, Spanish, Chinese]. Modules merge their own rows in.
export const I18N_ENTRIES: Record<string, readonly [string, string, string, string]> = {};

let currentLanguage: Language = "pl";

export function getLanguage(): Language {
  return currentLanguage;
}

export function setLanguage(language: Language): void {
  currentLanguage = language;
}

export function translateDynamic(text: string, language: Language): string {
  if (language === "pl") return text;
  const row = I18N_ENTRIES[text];
  return row ? row[I18N_LANG_INDEX[language]] : text;
}

// The page's one way of turning a Polish text into the text shown.
export function T(text: string): string {
  return translateDynamic(text, currentLanguage);
}
