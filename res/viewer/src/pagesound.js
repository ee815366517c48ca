// The rustle of a turning page, made by the reader (the book carries no sound file for it), only when
// the author left page sounds on. Everything it needs is made ahead, while nobody turns: the audio
// context (created suspended when the browser allows no sound yet, and resumed at the reader's first
// click or key) and the rustle itself. A turn then only starts a sound that is ready.

export function prepare(viewer) {
  if (!viewer.book.pagesounds) return;
  const wake = () => {
    document.removeEventListener("pointerdown", wake, true);
    document.removeEventListener("keydown", wake, true);
    viewer.pageSoundWoken = true;
    const ctx = viewer.pageSound && viewer.pageSound.ctx;
    if (ctx && ctx.state === "suspended") ctx.resume().catch(() => {});
  };
  document.addEventListener("pointerdown", wake, true);
  document.addEventListener("keydown", wake, true);
}

// Makes the sound once the first spread shows (idle time then is the reader's to use).
export function prepareSoon(viewer) {
  if (!viewer.book.pagesounds || viewer.pageSound) return;
  viewer.pageSound = { ctx: null, buffer: null };
  const make = () => {
    if (viewer.disposed) return;
    try {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      const ctx = new Context();
      const length = Math.floor(ctx.sampleRate * 0.18), buffer = ctx.createBuffer(1, length, ctx.sampleRate);
      const data = buffer.getChannelData(0);
      for (let i = 0; i < length; i++) data[i] = (Math.random() * 2 - 1) * Math.pow(1 - i / length, 2) * 0.35;
      viewer.pageSound = { ctx, buffer };
      if (viewer.pageSoundWoken && ctx.state === "suspended") ctx.resume().catch(() => {});
    } catch {
      // No sound on this system: the pages turn all the same.
    }
  };
  if (typeof window.requestIdleCallback === "function") window.requestIdleCallback(make, { timeout: 2000 });
  else setTimeout(make, 50);
}

export function play(viewer) {
  if (!viewer.book.pagesounds) return;
  viewer.flipSounds = (viewer.flipSounds || 0) + 1;
  const sound = viewer.pageSound;
  if (!sound || !sound.ctx) return;
  try {
    const ctx = sound.ctx;
    const source = ctx.createBufferSource(), filter = ctx.createBiquadFilter();
    filter.type = "bandpass";
    filter.frequency.value = 2400;
    source.buffer = sound.buffer;
    source.connect(filter);
    filter.connect(ctx.destination);
    source.start();
  } catch {
    // as above
  }
}

export function dispose(viewer) {
  const ctx = viewer.pageSound && viewer.pageSound.ctx;
  if (ctx && typeof ctx.close === "function") ctx.close().catch(() => {});
}
