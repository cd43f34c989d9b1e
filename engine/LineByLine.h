#pragma once

#include <string>

namespace segmora {

class InputText;

// Reads a file line by line, as a Windows C runtime text stream reads a file: every CR
// byte is dropped, a Ctrl-Z byte ends the file, and the text is taken in
// pieces of at most 499 bytes up to and including the next LF. Of each piece
// the bytes before its first 0 byte are kept, a final LF is dropped, and what
// remains, if anything, becomes a line. A file that cannot be read gives no
// lines. Replaces whatever the view held (the run calls it on an empty view).
// The lines are held in memory (MemoryError when they do not fit).
void LoadLineByLine(const std::string &path, InputText &view);

} // namespace segmora
