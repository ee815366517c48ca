#pragma once
// The rendering library's services: the page renderer, the font collection and the GIF writer,
// registered with the PDF core's page output.

// Makes the services and registers them; call once at program start (tests and tools may call it too).
void InstallVellixRenderServices();
