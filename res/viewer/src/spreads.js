// Which pages stand side by side. A spread has a left and a right slot, each a page index or -1;
// a simple page (a landscape page) fills a spread alone. The first page stands alone as the front
// cover when the book centres its covers; right-to-left books mirror every spread. In one-page mode
// (a narrow window, the mobile page) every page is a spread of its own.

export function build(pages, options) {
  const spreads = [];
  const single = !!options.single, ltr = options.ltr !== false;
  if (single) {
    for (let s = 0; s < pages.length; s++) spreads.push({ left: -1, right: -1, wide: -1, single: s });
    return spreads;
  }
  let open = null; // a spread waiting for its second page
  const push = (first, second) => {
    // first: the page read first (the left page of a left-to-right book)
    spreads.push(ltr ? { left: first, right: second, wide: -1, single: -1 } : { left: second, right: first, wide: -1, single: -1 });
  };
  let i = 0;
  if (options.centercovers !== false && pages.length && !pages[0].wide) {
    push(-1, 0);
    i = 1;
  }
  for (; i < pages.length; i++) {
    if (pages[i].wide) {
      if (open !== null) {
        push(open, -1);
        open = null;
      }
      spreads.push({ left: -1, right: -1, wide: i, single: -1 });
    } else if (open === null) {
      open = i;
    } else {
      push(open, i);
      open = null;
    }
  }
  if (open !== null) push(open, -1);
  return spreads;
}

// The pages a spread shows, in reading order.
export function pagesOf(spread) {
  if (!spread) return [];
  if (spread.single >= 0) return [spread.single];
  if (spread.wide >= 0) return [spread.wide];
  const out = [];
  if (spread.left >= 0) out.push(spread.left);
  if (spread.right >= 0) out.push(spread.right);
  return out.sort((a, b) => a - b);
}

export function spreadOfPage(spreads, page) {
  for (let i = 0; i < spreads.length; i++) if (pagesOf(spreads[i]).indexOf(page) >= 0) return i;
  return page < 0 ? 0 : spreads.length - 1;
}
