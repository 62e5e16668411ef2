#pragma once

#include <QFile>
#include <QTemporaryDir>

// Sound goes nowhere: no sound server is reached, and ALSA's default device is its null
// device. Set before the first player starts the engine.
inline void useNullAudioSink(const QTemporaryDir &dir)
{
    const QString config = dir.filePath(QStringLiteral("asound.conf"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write("pcm.!default { type null }\n");
    qputenv("ALSA_CONFIG_PATH", config.toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath(QStringLiteral("no-sound-server"))).toUtf8());
}
