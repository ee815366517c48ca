#pragma once
// What the first page imported into an empty book decides: the book's page size, taken from the page
// file, and the page editor movies of the working folder sized to it. Both importers (PDF and other
// files) call these for the first page of an empty first chapter.
class TMBook;
class TQBProject;
class TBasicVisualPageFileElement;

#include <string>

// The size of the first chapter's first page file (its print), fitted into 800 x 800 with integer
// division, becomes the project's page size by its booksizetype (1: that size, 2: half its width,
// else unchanged); the book takes the project's page size. A file whose size cannot be read, or that
// reads as empty, counts as 464 x 600.
void DeriveBookPageSize(TMBook& Book, TQBProject& Project);
// Writes the program's page editor movie into the working folder twice: with the project's page size
// (PageEditor.swf) and with twice its width (PageEditor_single.swf).
void PreparePageEditorSwf(const TQBProject& Project);
// Makes `Element` show the page file `Src` of w x h pixels fitted into the project's page size, centred,
// with its original size and scale factors.
void FitElementToPage(TBasicVisualPageFileElement& Element, const std::string& Src, int w, int h,
                      const TQBProject& Project);
