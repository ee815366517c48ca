#pragma once
// Every file name and path that a project file (or a player's appended book) carries is outside
// input. Before anything is extracted, each one must stay inside the folder it is joined to: a
// name that is absolute, has a drive or climbs out with ".." is blanked, its stored block dropped
// and a line logged. The rest of the load goes on, and a later save or publish never reads or
// writes outside the working folder because of such a name.
#include <optional>
#include <string>

#include "model/MBook.h"
#include "model/QBProjects.h"

// Checks every name of the settings and the book as they were read from the container.
void ConfineContainerPaths(TQBProject& project, TMBook& book);

// `folder` + `name` when `name` is a relative name that stays inside `folder` (no drive, not
// absolute, no ".." part, not empty, naming a file); otherwise logs the refusal, naming `what`, and
// gives nothing.
std::optional<std::string> ConfinedTarget(const std::string& folder, const std::string& name, const std::string& what);
