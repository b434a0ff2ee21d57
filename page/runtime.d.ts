// What the DOM-free modules may use of their runtime, in browsers and in Node alike.
declare const console: {
  error(...data: unknown[]): void;
  warn(...data: unknown[]): void;
};
declare var crypto: { randomUUID?(): string } | undefined;
