// File encryption in a direction the caller chooses, with its progress heard, and the
// handling of the password around it.
#pragma once

#include "stamina.h"

#include <string>

namespace stamina {

// Whether the file is one CryptFile encrypted (it starts with the mark): 1 yes, 0 no,
// and why when it cannot be read.
Result<int> IsEncryptedFile(const std::string& path);

enum class CryptDirection { Toggle, Encrypt, Decrypt };

// CryptFile in one direction: Encrypt fails with kAlreadyEncrypted on an encrypted
// file, Decrypt with kNotEncrypted on any other, both leaving it as it was.
// `progress` hears the bytes of the file read so far and its size; a nonzero return
// stops the work, which fails with kOperationAborted and leaves the file as it was.
Failure CryptFile(const std::string& path, const std::string& password, CryptDirection direction,
                  const CrcProgress& progress);

// Overwrites the text's bytes with zeros in a way the compiler keeps, then empties it.
void WipeText(std::string& text);

}  // namespace stamina
