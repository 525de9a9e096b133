#include "password/secret_text.h"

#include <string.h>

namespace kestsss {

// explicit_bzero: a plain fill of memory about to be freed may be left out by the compiler.

void WipeText(QString& text) {
    // Writing into shared characters would first copy them, and overwrite only the copy.
    if (!text.isEmpty() && text.isDetached()) {
        explicit_bzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    }
    text.clear();
}

void WipeBytes(std::string& bytes) {
    if (!bytes.empty()) {
        explicit_bzero(bytes.data(), bytes.size());
    }
    bytes.clear();
}

}  // namespace kestsss
