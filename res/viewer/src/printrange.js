// The pages a print choice names, 0-based, in order: "page" (the first page shown), "spread" (the
// pages shown) or "range" from..to (1-based, either order, clipped to the book).
export function printPages(choice, shown, from, to, pageCount) {
  if (choice === "page") return shown.length ? [shown[0]] : [];
  if (choice === "range") {
    let a = parseInt(from, 10), b = parseInt(to, 10);
    if (!isFinite(a)) a = 1;
    if (!isFinite(b)) b = a;
    if (a > b) [a, b] = [b, a];
    a = Math.max(1, a);
    b = Math.min(pageCount, b);
    const out = [];
    for (let p = a; p <= b; p++) out.push(p - 1);
    return out;
  }
  return shown.slice();
}
