#pragma once
// Helpers of the fuzz targets.
//
// Each target defines LLVMFuzzerTestOneInput and checks properties that must
// hold for every input; a broken property aborts (the fuzzer keeps the input,
// the corpus run fails).  The input bytes are read as UTF-8, or as UTF-16
// code units when they start with the byte 0xFF, so that lone surrogates and
// NUL characters reach the code too.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline QString FuzzText(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == 0xFF) {
        QString text;
        for (size_t i = 1; i + 1 < size; i += 2)
            text += QChar(char16_t(data[i] | (data[i + 1] << 8)));
        return text;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Stops with a message when a property does not hold.
inline void FuzzCheck(bool holds, const char* property, const QString& detail = QString()) {
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.toUtf8().constData());
    std::abort();
}
