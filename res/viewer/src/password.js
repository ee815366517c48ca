// The reader's password prompt. The password is part of the book's files: the prompt keeps casual
// readers out, nothing more.
import { el } from "./dom.js";
import { pagesOf } from "./spreads.js";

export function ask(viewer, index, animate, why) {
  if (viewer.root.querySelector(".tl-password")) return;
  const box = el("form", "tl-password tl-dialog");
  box.appendChild(el("h2", "", viewer.text("LNG_PASSWORD_TITLE", "This book is protected")));
  box.appendChild(el("p", "", viewer.text("LNG_PASSWORD_PROMPT", "Please enter the password")));
  const input = el("input");
  input.type = "password";
  input.setAttribute("aria-label", viewer.text("LNG_PASSWORD_PROMPT", "Please enter the password"));
  box.setAttribute("role", "dialog");
  box.setAttribute("aria-label", viewer.text("LNG_PASSWORD_TITLE", "This book is protected"));
  box.appendChild(input);
  const wrong = el("p", "tl-wrong", "");
  box.appendChild(wrong);
  const ok = el("button", "tl-ok", viewer.text("LNG_PASSWORD_OK", "OK"));
  ok.type = "submit";
  box.appendChild(ok);
  box.addEventListener("submit", (ev) => {
    ev.preventDefault();
    if (input.value === viewer.book.password) {
      viewer.unlocked = true;
      box.parentNode.removeChild(box);
      viewer.show(index, animate, why);
    } else {
      wrong.textContent = viewer.text("LNG_PASSWORD_WRONG", "The password is not correct");
    }
  });
  viewer.root.appendChild(box);
  if (viewer.current < 0) {
    // Nothing may show before the password: the first free spread, or none.
    const free = viewer.spreads.findIndex((s) => pagesOf(s).every((p) => p + 1 < viewer.book.pwstart));
    if (free >= 0) viewer.show(free, false, why);
  }
  input.focus();
}
