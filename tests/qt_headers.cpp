// Holds the precompiled form of qt_headers.h, which every test reuses.
