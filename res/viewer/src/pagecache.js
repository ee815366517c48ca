// Which of the loaded page nodes the reader lets go after a move: every page wanted beside the spread
// shown stays (made yet or not: those still to be made come in a moment later and need their room),
// and of the others the nearest to the page shown while the author's "Pages loaded" leaves room
// (never fewer than the pages wanted; 0 keeps every page).
export function pagesToLetGo(loaded, wanted, maxloaded, centre) {
  const keep = new Set(wanted.map(String));
  const cap = Math.max(maxloaded > 0 ? maxloaded : Infinity, wanted.length);
  let kept = wanted.length;
  const others = loaded.filter((k) => !keep.has(String(k)));
  others.sort((a, b) => Math.abs(a - centre) - Math.abs(b - centre));
  const letGo = [];
  for (const k of others) {
    if (kept < cap) kept++;
    else letGo.push(k);
  }
  return letGo;
}
