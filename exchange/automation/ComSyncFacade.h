#pragma once
// The one entry to change-log synchronisation: makes the change log since an
// anchor (TChangeLogReader) as text or file, and applies an incoming log given
// as text, file or document (TSyncUpdater), handing back the updater's answers.
//
//   const QString xml = TSyncFacade::GetChangeLogXML(*GDm, anchor);   // no declaration
//   TSyncFacade facade(*GDm);
//   const QStringList pairs = facade.UpdateWithChangeLogXML(incoming);
//
// Errors of the reader, the updater and the XML parser pass on; a text that
// does not parse, or lacks Changes, changes nothing.

#include "automation/ComSyncUpdater.h"

#include <QDateTime>

#include <memory>

class TChangeLogXml;
class TGDm;

class TSyncFacade {
public:
    explicit TSyncFacade(TGDm& dm);

    static std::unique_ptr<TChangeLogXml> MakeChangeLog(TGDm& dm, const QDateTime& lastAnchor);
    // The root element's markup.
    static QString GetChangeLogXML(TGDm& dm, const QDateTime& lastAnchor);
    // With the XML declaration, in UTF-8; raises EFCreateError.
    static void SaveChangeLogToFile(TGDm& dm, const QString& fileName, const QDateTime& lastAnchor);
    // Empties DeletionLog and FieldDeletionLog.
    static void ClearDeleteLog(TGDm& dm);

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
    TGDm& dm_;
    TSyncUpdater updater_;
};
