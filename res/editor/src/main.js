// The page editor's start (its page loads the bundle at the end of its body): what a host and the
// tests may use as window.Turnleaf, the bridge (the host's commands come in through
// Turnleaf.bridge.callFunction) and the editor's state.
import { bridge } from "../../viewer/src/bridge.js";
import { editor } from "./editor.js";

const T = (window.Turnleaf = window.Turnleaf || {});
T.bridge = bridge;
T.editor = editor;
