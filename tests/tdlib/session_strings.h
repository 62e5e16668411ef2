/*
 * Builds a session record from fields that a test can set one by one, including wrong flags, an
 * empty key or a wrong length. The text form encodes the same bytes.
 */
#pragma once

#include <QByteArray>
#include <QString>

// The 271-byte session record, for tests.
struct SessionRecord {
    int dcId = 2;
    quint32 apiId = 12345;
    qint64 userId = 777;
    bool emptyKey = false;
    char byte5 = 0;
    char byte270 = 0;
    int size = 271;

    QByteArray bytes() const
    {
        QByteArray b(271, '\0');
        b[0] = static_cast<char>(dcId);
        // High byte first: 12345 is 0x3039 and becomes 00 00 30 39.
        for (int i = 0; i < 4; ++i)
            b[1 + i] = static_cast<char>((apiId >> (8 * (3 - i))) & 0xff);
        b[5] = byte5;
        for (int i = 0; i < 256; ++i)
            b[6 + i] = emptyKey ? '\0' : static_cast<char>(i * 7 + 1);
        for (int i = 0; i < 8; ++i)
            b[262 + i] = static_cast<char>((static_cast<quint64>(userId) >> (8 * (7 - i))) & 0xff);
        b[270] = byte270;
        // Resizing comes last, so a short size cuts off fields already written.
        b.resize(size);
        return b;
    }
    // base64url without the trailing "=".
    QString text() const
    {
        return QString::fromLatin1(bytes().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
};
