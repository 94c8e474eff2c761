#pragma once
// Where the process looks for the libraries it loads by name.
namespace qv::platform {

// Makes every later load of a library by its bare name search the system's own folder only, on
// Windows: not the program's folder (a Downloads folder, where a planted library may lie beside
// a fresh launcher), nor the working directory or PATH. Libraries that the window library and
// the delay-loaded imports load by name are then the system's. Nothing to do on Linux, where
// the search never includes the program's folder. Call first thing on the main thread, before
// anything loads a library.
void load_libraries_from_system_folder_only();

}  // namespace qv::platform
