#pragma once

#include <QByteArrayView>
#include <QString>

namespace brelmok::plataforma {

// Linux executables carry no version resource, so every program linking this
// library embeds a marker "\x01BRELMOK-VERSION:a.b.c.d\x01" in its read-only
// data (see versaoarquivo.cpp). These functions stand in for reading the
// fixed file-version entry of a Windows version resource.

// The four-part version ("2.0.2.90") found in the file's bytes, or an empty
// text when the file has no marker or cannot be read. Thread-safe.
QString versaoDoArquivo(const QString& caminho);

// The same, found in an executable's bytes already in memory.
QString versaoNosBytes(QByteArrayView bytes);

// The version compiled into this binary's own marker.
QString versaoEmbutida();

}  // namespace brelmok::plataforma
