#pragma once

namespace kestrune {

// The OpenGL context that the web view shares with the windows. Qt makes it as the application
// starts, and with it loads the OpenGL driver: a good part of the time to the first window, for
// a view that may never show a page. Put in place before the application instead, the context
// stands as Qt and the web engine expect it, and is made only when the web engine starts.

// Before the application object: the shared context, not yet made.
void deferSharedContext();

// Before the web engine's first profile or view: makes the shared context if it is not made yet.
// Where the platform has no OpenGL the context stays unmade, and the web engine draws without.
void makeSharedContext();

} // namespace kestrune
