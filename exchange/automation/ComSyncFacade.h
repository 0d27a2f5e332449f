#pragma once
// The one entry to change-log synchronisation: makes the change log since an
// anchor (TChangeLogReader) as text or file, and applies an incoming log given
// as text, file or document (TSyncUpdater), handing back the updater's answers.
//
//   const QString xml = TSyncFacade::GetChangeLogXML(changeLog, anchor);   // no declaration
//   TSyncFacade facade(syncWrites);   // the edition's IChangeLogReads and ISyncWrites
//   const QStringList pairs = facade.UpdateWithChangeLogXML(incoming);
//
// Errors of the reader, the updater and the XML parser pass on; a text that
// does not parse, or lacks Changes, changes nothing.

#include "automation/ComSyncUpdater.h"

#include <QDateTime>

#include <memory>

class IChangeLogReads;
class ISyncWrites;
class TChangeLogXml;

class TSyncFacade {
public:
    explicit TSyncFacade(ISyncWrites& writes);

    // sourceVersion: the SourceVersion the log names, the program's version when empty.
    static std::unique_ptr<TChangeLogXml> MakeChangeLog(IChangeLogReads& book, const QDateTime& lastAnchor,
                                                        const QString& sourceVersion = QString());
    // The root element's markup.
    static QString GetChangeLogXML(IChangeLogReads& book, const QDateTime& lastAnchor,
                                   const QString& sourceVersion = QString());
    // With the XML declaration, in UTF-8; raises EFCreateError.
    static void SaveChangeLogToFile(IChangeLogReads& book, const QString& fileName, const QDateTime& lastAnchor,
                                    const QString& sourceVersion = QString());
    // Empties DeletionLog and FieldDeletionLog.
    static void ClearDeleteLog(ISyncWrites& writes);

    const QStringList& UpdateWithChangeLog(const TXmlDocument& document);
    const QStringList& UpdateWithChangeLogFile(const QString& fileName);
    const QStringList& UpdateWithChangeLogXML(const QString& xmlText);

    QString GetAddedNames() const { return updater_.AddedNames(); }
    QString GetUpdatedNames() const { return updater_.UpdatedNames(); }
    QString GetDeletedNames() const { return updater_.DeletedNames(); }
    QString GetErrorMessages() const { return updater_.GetLogText(); }
    const QStringList& NewIdPairs() const { return updater_.NewIdPairs(); }
    int AddedCount() const { return updater_.AddedCount(); }
    int UpdatedCount() const { return updater_.UpdatedCount(); }
    int DeletedCount() const { return updater_.DeletedCount(); }

private:
    TSyncUpdater updater_;
};
