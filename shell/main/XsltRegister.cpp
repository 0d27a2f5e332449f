/*
 * Fills the XSLT export menu from a register file in the templates folder of the working
 * directory. LoadXsltRegister does its work once: it reads the register if there is one, and
 * otherwise copies the shipped schemas and register there. Each register item becomes an action
 * whose index leads back to its stylesheet in XsltFiles_, which is then handed to the export
 * commands.
 */
#include "main/XsltRegister.h"

#include "main/ExportCommands.h"
#include "main/IntfMainWindow.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "base/XmlDom.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace {

const char* const kRegisterName = "VelmoraXSLTRegister.xml";

// WorkingDir has to end with a slash, since the folder name is appended directly, and
// StationSettings must be set.
QString TemplatesFolder() { return StationSettings->WorkingDir + QStringLiteral("templates"); }

// Copies a regular file that is not there yet; QFile::copy never replaces one.
void CopyIfMissing(const QFileInfo& source, const QString& folder) {
    if (!source.isFile() || source.isSymLink()) return;
    QFile::copy(source.filePath(), QDir(folder).filePath(source.fileName()));
}

} // namespace

TXsltRegister::TXsltRegister(IMainWindow& Main_, TExportCommands& Exports_)
    : QObject(&Main_.Window()), Main(Main_), Exports(Exports_) {
    setObjectName(QStringLiteral("XsltRegister"));
}

void TXsltRegister::LoadXsltRegister() {
    if (Loaded) return;
    // Set before the work starts, so a missing menu or an unreadable register is not tried again
    // on a later call.
    Loaded = true;
    auto* menu = Main.Window().findChild<QMenu*>(QStringLiteral("MiXsltExport"));
    if (!menu) return;
    menu->menuAction()->setEnabled(true);
    if (QAction* browse = Main.Window().findChild<QAction*>(QStringLiteral("A_ExportWithXSLT"), Qt::FindDirectChildrenOnly))
        menu->addAction(browse);
    if (!StationSettings) return;
    const QString path = TemplatesFolder() + u'/' + QString::fromLatin1(kRegisterName);
    if (!QFileInfo::exists(path)) {
        CopyDefaultTemplates();
        return;
    }
    menu->addSeparator();
    try {
        ReadRegister(path);
    } catch (const Exception& e) {
        // The first show goes on: the start-up work after it must still run.
        ShowMessageDlg(BoundedMessage(e.Message()), TMsgDlgType::mtWarning, mbOK);
    }
}

void TXsltRegister::ReadRegister(const QString& Path) {
    auto* menu = Main.Window().findChild<QMenu*>(QStringLiteral("MiXsltExport"));
    const TXmlDocument document = TXmlDocument::ParseFile(Path);
    const TXmlNode root = document.DocumentElement();
    // The root is checked before any action is made, so a wrong file adds no entries to the menu.
    if (!root || root.Name() != QLatin1String("VelmoraXSLT"))
        throw EAppError(QStringLiteral("VelmoraXSLTRegister.xml is invalid for registering XSLT."));
    const TXmlNode items = root.FirstChild(QStringLiteral("Items"));
    if (!items) return;
    for (const TXmlNode& item : items.Children()) {
        if (!item.IsElement()) continue;
        // The number of files stored so far is the index of this item, so the first gets 0 and the
        // name A_Xslt0. Each action must therefore add exactly one entry to XsltFiles_; skipped
        // nodes add neither.
        const int index = int(XsltFiles_.size());
        auto* action = new QAction(item.Attribute(QStringLiteral("Title")), &Main.Window());
        action->setObjectName(QStringLiteral("A_Xslt%1").arg(index));
        action->setToolTip(item.Attribute(QStringLiteral("Hint")));
        action->setStatusTip(item.Attribute(QStringLiteral("Hint")));
        connect(action, &QAction::triggered, this,
                [this, action, index] { Main.RunGuarded(action, [this, index] { XsltMenuItemExecute(index); }); });
        XsltFiles_ << item.Attribute(QStringLiteral("File"));
        menu->addAction(action);
    }
}

void TXsltRegister::CopyDefaultTemplates() {
    const QDir shipped(StationSettings->ProgramDir + QStringLiteral("Dataset/templates"));
    if (!shipped.exists()) return;
    const QString target = TemplatesFolder();
    QDir().mkpath(target);
    for (const QFileInfo& schema : shipped.entryInfoList({QStringLiteral("*.xsd")}, QDir::Files))
        CopyIfMissing(schema, target);
    // The register is copied last. LoadXsltRegister tests for this file alone, so if copying stops
    // earlier, the next start runs the copy again and fills in what is missing.
    CopyIfMissing(QFileInfo(shipped.filePath(QString::fromLatin1(kRegisterName))), target);
}

void TXsltRegister::XsltMenuItemExecute(int Index) {
    if (Index < 0 || Index >= XsltFiles_.size()) return;
    QString file = XsltFiles_[Index];
    // A bare name such as list.xsl is looked up in the templates folder, while a name containing a
    // slash is used as it stands.
    if (!file.contains(u'/')) file = TemplatesFolder() + u'/' + file;
    Exports.ExportSelectedWithXsl(file);
}
