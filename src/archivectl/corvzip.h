// libcorvzip: the CorvZip control builds, updates, repairs and extracts zip archives
// by running the system's zip and unzip programs, and lists archives itself.
// Hosts include only this header.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <stdexcept>

#if defined(CORVZIP_BUILDING)
#define CORVZIP_EXPORT __attribute__((visibility("default")))
#else
#define CORVZIP_EXPORT
#endif

// How much of the processor a zip or unzip run may take.
enum ProcessorUsage { CvMinimum = 1, CvNormal = 2, CvHigh = 3, CvMaximum = 4 };

// Raised to the caller by Help and SearchHelp when the help file cannot be installed.
class CORVZIP_EXPORT CorvZipError : public std::runtime_error {
public:
    CorvZipError(int number, QString source, const QString& description)
        : std::runtime_error(description.toStdString()), Number(number), Source(std::move(source)) {}
    int Number;
    QString Source;
};

class CORVZIP_EXPORT CorvZip : public QWidget {
    Q_OBJECT
public:
    explicit CorvZip(QWidget* parent = nullptr);
    ~CorvZip() override;

    // Hidden properties: plain storage, and the progress timer's current interval.
    int MyInstance() const;
    void setMyInstance(int value);
    int DebugProgress() const;
    void setDebugProgress(int value);
    // Results of the last successful GetZipInfo.
    int NumberOfFiles() const;
    void setNumberOfFiles(int value);
    int TotalCompressedSize() const;
    void setTotalCompressedSize(int value);
    int TotalUncompressedSize() const;
    void setTotalUncompressedSize(int value);

    // "The ocx is ready", "The ocx is working" or "The execution is paused".
    QString Status() const;
    // Raises ZipFileInformation once per file member and sets the three totals; false
    // when the archive is missing or another operation runs.
    bool GetZipInfo(const QString& ZipFile);
    // Runs zip once (or once per line of a "?" list file) with the folder as current
    // directory; true when zip ran to its end, whatever its exit code (Errorcode).
    // With "-d" the files argument is one member's literal name.
    bool ZipCompress(const QString& PathOfTheFilesToCompress, const QString& FilesToCompress,
                     const QString& DestinationDir, const QString& DestinationFile, const QString& Options);
    // Runs unzip in the destination folder (made when missing); true when it ran to its end.
    // With "-nw" among the options the entry is one member's literal name, not a pattern.
    bool ZipUncompress(const QString& ZipFileToUncompress, const QString& ZipEntriesToUncompress,
                       const QString& DestinationDir, const QString& Options);
    void About();
    ProcessorUsage CPUBoost() const;
    void setCPUBoost(ProcessorUsage value);
    bool AutoUninstall() const;
    void setAutoUninstall(bool value);
    // Asks the running child to end; a request made while nothing runs ends the next run.
    void CancelOperation();
    // 1 when the child was suspended or resumed, else 0 (with an Errorcode event).
    int PauseExecution();
    int ResumeExecution();
    void Help();
    void SearchHelp();
    void DeleteHelpFile();
    // The private folder of the run in progress, beside its archive, where zip keeps
    // its temporary files ("zi*") and writes the new archive: the only place a host's
    // clean-up of them may touch. Empty between runs, while zip runs, and while an
    // archive that was there at the start is missing.
    static QString RunFolder();

    // The two persisted properties, as the host form stores them: "CPUUsage" and
    // "Auto"; default values are left out. Loading also detects the debug mode.
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

signals:
    // Every argument is a reference, as the control passes them: a Progress handler
    // that changes the position moves the control's counter.
    void Progress(int& Position);
    void Finished();
    void CreatingDir();
    void Errorcode(int& Errorcode, QString& Errordescription);
    void SystemErrorCode(int& Errorcode, QString& Description);
    // Before the Errorcode of a compression: what its patterns met that zip cannot read
    // as a file (sockets, FIFOs, devices, broken links, unreadable folders), left out;
    // full paths.
    void FilesLeftOut(QStringList& Names);
    void ZipFileInformation(QString& Filename, int& ZipDay, int& ZipMonth, int& ZipYear, int& ZipHour, int& ZipMinute,
                            int& ZipSecond, QString& ZipCRC32, int& ZipSignature, int& ZipVersion,
                            int& ZipCompressedSize, int& ZipUncompressedSize, int& ZipRatio, int& ZipCompressionType);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CorvZipInternals;
    struct Private;
    std::unique_ptr<Private> d;
};
