// Runs a fuzz target over stored inputs, with the normal compiler and the
// suite's sanitizers: every file in every directory given (the seeds and
// the inputs that once crashed) goes through LLVMFuzzerTestOneInput once.
// A fault aborts through the sanitizers; otherwise it prints the count.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QFile>

#include "FuzzSupport.h"

int main(int argc, char** argv)
{
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        if (!dir.exists()) {
            std::fprintf(stderr, "no such directory: %s\n", argv[i]);
            return 1;
        }
        QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            std::fprintf(stderr, "input %s (%lld bytes)\n", qPrintable(file.fileName()),
                         static_cast<long long>(bytes.size()));
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()));
            ++runs;
        }
    }
    std::fprintf(stderr, "%d inputs ran\n", runs);
    return runs > 0 ? 0 : 1;
}
