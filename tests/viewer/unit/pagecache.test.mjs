// The pages the reader lets go after a move, under node without a browser.
import assert from "node:assert/strict";
import { test } from "node:test";
import { pagesToLetGo } from "../../../res/viewer/src/pagecache.js";

test("page cache: the pages wanted stay, made yet or not, and the farthest others go first", () => {
  const cases = [
    // Back at the cover of four pages, three loaded at most: page 2 is still to be made, so page 3
    // (the last one seen) goes now rather than staying as a fourth page.
    { loaded: ["0", "1", "3"], wanted: [0, 1, 2], max: 3, centre: 0, letGo: ["3"] },
    { loaded: ["0", "1", "2", "3"], wanted: [0, 1, 2], max: 3, centre: 0, letGo: ["3"] },
    // Room for two more beside the pages wanted: the nearest stay.
    { loaded: ["9", "2", "7", "4", "5"], wanted: [4, 5], max: 4, centre: 4, letGo: ["9"] },
    // Fewer allowed than the spreads beside need: only what is not wanted goes.
    { loaded: ["1", "2", "3", "8"], wanted: [1, 2, 3], max: 1, centre: 2, letGo: ["8"] },
    // 0 keeps every page.
    { loaded: ["0", "5", "40"], wanted: [5], max: 0, centre: 5, letGo: [] },
    { loaded: [], wanted: [0, 1], max: 3, centre: 0, letGo: [] },
  ];
  for (const c of cases) assert.deepEqual(pagesToLetGo(c.loaded, c.wanted, c.max, c.centre), c.letGo, JSON.stringify(c));
});
