// The standard streams in binary mode, so that the bytes a program writes
// are the bytes that arrive: on Windows "\n" would otherwise become
// "\r\n" on the way out.
#pragma once

namespace os {

// BinaryStdio puts standard input, output and error in binary mode. Call it
// before anything is read or written. Elsewhere than Windows it does
// nothing, the streams being binary already.
void BinaryStdio();

}  // namespace os
