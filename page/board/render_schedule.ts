// When the board is drawn. A change asks for a render; the render runs once, in the next
// animation frame, however many changes asked before it. Code that needs the new boxes at once
// (the history's snapshot, which must see what the render settles) draws what is pending now.
// Free of the DOM, so the rules run in Node on the simulation clock.
export interface FrameSource {
  requestFrame(callback: () => void): unknown;
}

export class RenderSchedule {
  private wanted = false;
  private frameAsked = false;
  private drawing = false;

  // `draw` renders the board and says whether it did: a frozen simulation draws nothing, and
  // the request then stays until a frame can serve it.
  constructor(
    private readonly frames: FrameSource,
    private readonly draw: () => boolean,
  ) {}

  get pending(): boolean {
    return this.wanted;
  }

  // A change was made: the board is drawn in the next frame. A request made while drawing
  // (a hook that changed the model again) is served by the frame after.
  request(): void {
    this.wanted = true;
    if (this.frameAsked) return;
    this.frameAsked = true;
    this.frames.requestFrame(() => {
      this.frameAsked = false;
      this.flush();
    });
  }

  // Draws now what was asked for, if anything; the frame that was asked for finds nothing.
  flush(): void {
    if (!this.wanted || this.drawing) return;
    this.wanted = false;
    this.drawing = true;
    // A render that throws is not retried by itself: the next change asks again.
    let drawn = true;
    try {
      drawn = this.draw();
    } finally {
      this.drawing = false;
      if (!drawn) this.wanted = true;
    }
  }

  // Draws now whether or not anything asked.
  now(): void {
    this.wanted = true;
    this.flush();
  }
}
