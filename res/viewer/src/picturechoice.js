// Which of a page's pictures is sharp enough at the size it is shown.

// Pictures whose side falls short of the need by at most this much still count as sharp: a
// picture of 1236 pixels shows 1240 screen pixels as well as a picture of 1700 does.
const SLACK = 0.97;
// A picture of another shape than its place is a picture of something else.
const SHAPE = 0.03;

// choices: [{ path, width, height }] in any order, sizes in pixels (0 when unknown); needW x
// needH: the device pixels the picture covers. The smallest picture that covers the need, else the
// largest; pictures of unknown size only when no size is known at all (the first of them then).
export function choosePicture(choices, needW, needH, placeW, placeH) {
  const known = choices.filter((c) => {
    if (!(c.width > 0 && c.height > 0)) return false;
    if (!(placeW > 0 && placeH > 0)) return true;
    return Math.abs(c.width / c.height - placeW / placeH) <= SHAPE * (placeW / placeH);
  });
  if (!known.length) return choices.length ? choices[0] : null;
  known.sort((a, b) => a.width * a.height - b.width * b.height);
  for (const c of known) {
    if (c.width >= needW * SLACK && c.height >= needH * SLACK) return c;
  }
  return known[known.length - 1];
}
