// Stage changes and the stage navigation. Any stage may be chosen at any time, forwards or
// backwards; what a stage allows is the stage policy.
import { STAGE_IDS, type StageId } from "../model/stages.ts";
import { T } from "../services/i18n.ts";
import { clock, editor, installation } from "./context.ts";
import { byId, esc } from "./dom.ts";
import { requestRender } from "./render.ts";
import { START_TEXTS, STAGE_TEXTS } from "./stage_texts.ts";
import { clearStatusMessage } from "./toast.ts";

type StageHook = (next: StageId, previous: StageId) => void;
const leaveHooks: StageHook[] = [];
const enterRunningHooks: StageHook[] = [];
const changedHooks: StageHook[] = [];
let stageLock: ((requested: StageId) => StageId | null) | null = null;

// Tools drop their half-made work here (a started connection, a route being drawn...).
export function onStageLeave(hook: StageHook): void {
  leaveHooks.push(hook);
}
// Entering `run` or `app` from another stage (wind supervision and logic state start afresh).
export function onEnterRunning(hook: StageHook): void {
  enterRunningHooks.push(hook);
}
// After the change is complete (the host link activates the gateway exactly in `run`).
export function onStageChanged(hook: StageHook): void {
  changedHooks.push(hook);
}
// Standalone mode pins the stage: the lock maps a request to the stage to use, or null.
export function lockStages(lock: (requested: StageId) => StageId | null): void {
  stageLock = lock;
}

const RUNNING: readonly StageId[] = ["run", "app"];

export function setStep(requested: StageId): void {
  const next = stageLock ? stageLock(requested) : requested;
  if (next === null) return;
  const previous = editor.step;

  for (const hook of leaveHooks) hook(next, previous);
  clock().set(false);
  if (next !== "params") {
    for (const device of installation.devices) device.paramsOpen = false;
  }
  if (RUNNING.includes(next) && !RUNNING.includes(previous)) {
    for (const hook of enterRunningHooks) hook(next, previous);
  }

  // A notice about the last stage's work does not describe the next one.
  if (next !== previous) clearStatusMessage();
  editor.step = next;
  editor.stageChanged = true;
  editor.selected = null;
  showStageTexts();
  byId("appConnectPanel").hidden = next !== "app";

  requestRender();
  for (const hook of changedHooks) hook(next, previous);
}

export function showStageTexts(): void {
  const texts = editor.stageChanged ? STAGE_TEXTS[editor.step] : START_TEXTS;
  byId("stageTitle").textContent = T(texts.title);
  byId("stageHelp").textContent = T(texts.help);
  byId("stageTip").textContent = T(texts.tip);
  const number = STAGE_IDS.indexOf(editor.step) + 1;
  byId("stageTipHeading").textContent = T(`Etap ${number} z ${STAGE_IDS.length}`);
}

export function stageNavHtml(): string {
  return STAGE_IDS.map((stage, index) => {
    const texts = STAGE_TEXTS[stage];
    return (
      `<button type="button" class="stageButton" data-stage="${stage}" title="${esc(`${T(texts.label)} · ${T(texts.subtitle)}`)}">` +
      `<span class="stageNumber">${index + 1}</span><span class="stageLabels">` +
      `<span class="stageLabel${texts.short ? " hasShort" : ""}">${esc(T(texts.label))}</span>` +
      (texts.short ? `<span class="stageLabel stageShort">${esc(T(texts.short))}</span>` : "") +
      `<span class="stageSubtitle">${esc(T(texts.subtitle))}</span></span></button>`
    );
  }).join("");
}

// Marks the current stage active and every earlier one done.
export function refreshStageNav(): void {
  const current = STAGE_IDS.indexOf(editor.step);
  for (const button of byId("stageNav").querySelectorAll<HTMLElement>(".stageButton")) {
    const index = STAGE_IDS.indexOf(button.dataset.stage as StageId);
    button.classList.toggle("active", index === current);
    button.classList.toggle("done", index < current);
    button.setAttribute("aria-current", index === current ? "step" : "false");
  }
}
