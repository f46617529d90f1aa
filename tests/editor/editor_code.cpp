// The editor's code, compiled into this test program (zelmar.exe keeps only its wmain apart).
#include "app.cpp"
#include "demo.cpp"
#include "document_io.cpp"
#include "options.cpp"
#include "plugin_table.cpp"
#include "wav.cpp"
