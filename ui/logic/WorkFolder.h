#pragma once
// The working folder Temp/ in the program folder: the working book the preview shows and that saving
// and publishing pack. It is deleted and rebuilt with the book engine's files at every start and
// whenever a project is started or opened, and deleted when the main window goes.

// Creates, each only when missing and in this order: the working folder (a failure is logged as
// "Failed to create temp folder" and the rest is still tried), files/, files/js/, files/res/,
// files/res/mobile/, files/mobile/, files/res/downloads/, files/res/navbar/, files/res/navbtn/,
// files/res/other/, files/res/pages/, files/res/thumbnails/, files/res/sounds/, files/res/languages/.
void ResetWorkFolder();

// Copies the book engine's files from the program's res/ tree into the working folder, replacing
// what is there; a source that does not exist is skipped without a word.
void CopyEngineFiles();

// Deletes the whole working folder; true when it is gone.
bool DeleteWorkFolder();
