// The standard streams in binary mode, so that the bytes a program writes
// are the bytes that arrive: on Windows "\n" would otherwise become
// "\r\n" on the way out.
#pragma once

namespace os {

// BinaryStdio puts standard input, output and error in binary mode. Call it
// before anything is read or written. On Windows it also has a console
// show what is written as UTF-8 while the program runs. Elsewhere it does
// nothing, the streams being binary already.
void BinaryStdio();

}  // namespace os
