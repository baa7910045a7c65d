#pragma once
// Qt's raster engine hands a fill of more than about a hundred lines to the
// global thread pool, in pieces of some 64 lines, and waits for them. On the
// first paint of a window that starts a pool thread for each core, and every
// larger fill of a button, a frame or a grid then wakes several threads for
// a few thousand pixels. On a virtual machine starting and waking them costs
// more than the fills: velk6 showed a document 1-5 ms later, and the options
// dialog's first paint took some 3 ms longer.
//
// With the pool at one thread the pieces run in turn on that thread while the
// painting thread waits; the pixels are the same. The programs start
// nothing of their own on the global pool.
namespace common {

// Call before the first window is shown.
void keepRasterFillsOnOneThread();

} // namespace common
