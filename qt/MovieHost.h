#pragma once
// The movie host interface is Qt-free and lives with the platform stand-ins, so that the window's
// Qt-free rules can use it too.
#include "platform/movie_host.h"
