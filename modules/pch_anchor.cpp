// Compiles the module libraries' shared precompiled header.
