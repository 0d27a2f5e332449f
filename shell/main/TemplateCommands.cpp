/*
 * Creates and edits XML template files of three kinds and binds the commands for predefined data.
 * The tables kKinds and kCommands drive it: one gives each kind its root element and texts, the
 * other ties each action to a kind and to new or edit. NewTemplate starts from a fresh document
 * and EditTemplate from a parsed and checked file; both then pass it through EditDocument and, if
 * no dialog was cancelled, SaveDocument. UpdateStates enables the actions by the forms the factory
 * offers.
 */
#include "main/TemplateCommands.h"

#include "main/IntfMainWindow.h"
#include "forms/FormHelpers.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "base/XmlDom.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The order is part of the contract: EditDocument matches these elements by position with the
// fields of TBasicMappingTexts, so FullName is 0 and Notes is 5. Reordering or extending the list
// means changing both places there.
const char* const kBasicElements[] = {"FullName", "GivenName", "MidName", "SurName", "Title", "Notes"};

// Root is written into new templates and also compared when a file is opened, so changing it makes
// existing files of that kind unreadable here. Refusal is the message shown for a file that does
// not fit.
struct TKindDef {
    TTemplateKind Kind;
    const char* Root;
    const char* Refusal;
    const char* OpenFilter;
};
// The custom print templates open with the import template's filter, as they always have.
const TKindDef kKinds[] = {
    {TTemplateKind::CsvImport, "VelmoraCSVImport", "This XML file is invalid as an import template.",
     "XML file with import template|*.xml"},
    {TTemplateKind::Export, "VelmoraExport", "This XML file is invalid as an export template.",
     "XML file with export template|*.xml"},
    {TTemplateKind::CustomPrint, "VelmoraCustomPrint", "This XML file is invalid as a custom print template.",
     "XML file with import template|*.xml"},
};

// A kind without a row in the table gets the first row, CSV import, so a new kind needs its own
// entry in kKinds.
const TKindDef& KindDef(TTemplateKind Kind) {
    for (const TKindDef& def : kKinds)
        if (def.Kind == Kind) return def;
    return kKinds[0];
}

struct TCommandDef {
    const char* Action;
    const char* Caption;   // for the actions the main window has no entry of its own
    const char* Hint;
    TTemplateKind Kind;
    bool IsNew;
};
const TCommandDef kCommands[] = {
    {"A_AddCSVTemplate", "Add CSV Import Template...", "Create a template to map CSV columns to Velmora fields",
     TTemplateKind::CsvImport, true},
    {"A_EditCSVTemplate", "Edit CSV Import Template...", "Edit existig template as XML file",
     TTemplateKind::CsvImport, false},
    {"A_ExportTemplate", "", "Create template to map Velmora fields to CSV columns", TTemplateKind::Export, true},
    {"A_EditExportTemplate", "", "Edit existing template as XML file", TTemplateKind::Export, false},
    {"A_AddRpTemplate", "", "", TTemplateKind::CustomPrint, true},
    {"A_EditRpTemplate", "", "", TTemplateKind::CustomPrint, false},
};

// The basic elements in their order, each created where it is missing. The
// readers find them by name; a file that lacks some has them put first.
QList<TXmlNode> BasicElements(TXmlNode root) {
    // The result has one node for each name in kBasicElements, in that order, whatever order the
    // file uses. Where a name occurs twice, the first element is taken.
    QList<TXmlNode> nodes;
    bool missing = false;
    for (const char* name : kBasicElements) {
        TXmlNode node = root.FirstChild(QString::fromLatin1(name));
        missing = missing || !node;
        nodes << node;
    }
    // A complete file is returned untouched, so its elements keep their order in the document.
    if (!missing) return nodes;
    // The children are listed before anything moves. A root with Notes, X and Title ends up as
    // FullName, GivenName, MidName, SurName, Title, Notes, X: the basic elements are appended in
    // order, new or existing, and the others are then appended behind them.
    const QVector<TXmlNode> others = root.Children();
    for (int i = 0; i < nodes.size(); ++i) {
        if (nodes[i]) root.AppendChild(nodes[i]);
        else nodes[i] = root.AppendElement(QString::fromLatin1(kBasicElements[i]));
    }
    for (TXmlNode other : others)
        if (!nodes.contains(other)) root.AppendChild(other);
    return nodes;
}

// Returns null when the window has no direct child action of that name. The constructor uses this
// to decide whether to create one.
QAction* MainAction(IMainWindow* main, const char* name) {
    return main->Window().findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void ShowError(const QString& text) { ShowMessageDlg(text, TMsgDlgType::mtError, mbOK); }

} // namespace

QString TemplateRootName(TTemplateKind Kind) { return QString::fromLatin1(KindDef(Kind).Root); }

TXmlDocument NewTemplateDocument(TTemplateKind Kind) {
    TXmlDocument document;
    TXmlNode root = document.SetDocumentElement(document.CreateElement(TemplateRootName(Kind)));
    for (const char* name : kBasicElements) root.AppendElement(QString::fromLatin1(name));
    return document;
}

TTemplateCommands::TTemplateCommands(IMainWindow* Main_) : QObject(&Main_->Window()), Main(Main_) {
    setObjectName(QStringLiteral("TemplateCommands"));
    auto on = [this](QAction* action, std::function<void()> fn) {
        connect(action, &QAction::triggered, this, [this, action, fn] { Main->RunGuarded(action, fn); });
    };
    for (const TCommandDef& def : kCommands) {
        QAction* action = MainAction(Main, def.Action);
        if (!action) {
            // Made a direct child of the main window under the table's name, so that MainAction
            // finds it afterwards. UpdateStates relies on this, as it uses every action of the
            // table without a null test.
            action = new QAction(QString::fromUtf8(def.Caption), &Main->Window());
            action->setObjectName(QString::fromLatin1(def.Action));
            Main->Window().addAction(action);
        }
        if (*def.Hint) {
            action->setToolTip(QString::fromUtf8(def.Hint));
            action->setStatusTip(QString::fromUtf8(def.Hint));
        }
        const TTemplateKind kind = def.Kind;
        if (def.IsNew) on(action, [this, kind] { NewTemplate(kind); });
        else on(action, [this, kind] { EditTemplate(kind); });
    }
    // Unlike the table's actions, these three are not created when absent; the main window must
    // own them before this constructor runs.
    on(MainAction(Main, "A_Predefined"), [this] { Main->FormFactory()->ShowPredefinedSections(); });
    on(MainAction(Main, "A_PredefinedFields"), [this] { Main->FormFactory()->ShowPredefinedFields(); });
    on(MainAction(Main, "A_PredefinedLabels"), [this] { Main->FormFactory()->EditPredefinedLabels(); });
    MainAction(Main, "A_PredefinedLabels")
        ->setStatusTip(QStringLiteral("Edit predefined labels for pasting multiple lines of text to data fields"));
    // Comes last because it needs all the actions to exist. It has to be called again when the
    // factory or its set of available forms changes.
    UpdateStates();
}

void TTemplateCommands::UpdateStates() {
    IMainForms* factory = Main->FormFactory();
    auto available = [factory](const char* formClass) {
        return factory && factory->IsFormAvailable(QString::fromLatin1(formClass));
    };
    const bool sections = available("TFmGetSections");
    // Every template command needs the sections form, and CSV import also needs the basic mapping
    // form. With only TFmGetSections available, the export and print commands are enabled and the
    // two CSV ones stay disabled. Without a factory all are disabled.
    for (const TCommandDef& def : kCommands)
        MainAction(Main, def.Action)
            ->setEnabled(sections && (def.Kind != TTemplateKind::CsvImport || available("TFmBasicMapping")));
    MainAction(Main, "A_PredefinedLabels")->setEnabled(available("TFmLabels"));
}

// The caller must have checked that there is a factory. CSV import goes through two dialogs, the
// basic mapping and then the sections; the other kinds have only the sections dialog.
bool TTemplateCommands::EditDocument(TTemplateKind Kind, TXmlDocument& Document) {
    IMainForms* factory = Main->FormFactory();
    if (Kind == TTemplateKind::CsvImport) {
        const QList<TXmlNode> nodes = BasicElements(Document.DocumentElement());
        TBasicMappingTexts texts{nodes[0].Text(), nodes[1].Text(), nodes[2].Text(),
                                 nodes[3].Text(), nodes[4].Text(), nodes[5].Text()};
        // Cancelling here returns before the texts are written back, and the callers drop the
        // document on false, so no file changes.
        if (!factory->EditBasicMapping(texts)) return false;
        const QString values[] = {texts.FullName, texts.GivenName, texts.MidName,
                                  texts.SurName,  texts.Title,     texts.Notes};
        // The loop works on a copy because the list is const; the copied node still refers to the
        // same element of the document.
        for (int i = 0; i < nodes.size(); ++i) TXmlNode(nodes[i]).SetText(values[i]);
        return factory->EditCsvTemplateSections(Document);
    }
    if (Kind == TTemplateKind::Export) return factory->EditExportTemplateSections(Document);
    return factory->EditPrintTemplateSections(Document);
}

void TTemplateCommands::SaveDocument(const TXmlDocument& Document) {
    QCoreApplication::processEvents();
    const QString chosen = Prompter().SaveFileName(QString(), QStringLiteral("XML file|*.xml"), QString(), QString());
    if (chosen.isEmpty()) return;
    // The dialog asked about the name as typed; a name that gains the
    // extension here may meet another file.
    const QString path = WithDefaultExtension(chosen, QStringLiteral("xml"));
    // Asks only when the extension changed the name. If report was typed and report.xml exists,
    // the question appears; if report.xml was typed, the file dialog has already dealt with it.
    if (path != chosen && QFileInfo::exists(path) &&
        ShowMessageDlg(TranslateText(QStringLiteral("%1 already exists.\nDo you want to replace it?")).arg(path),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    try {
        Document.SaveToFile(path);
    } catch (const EXmlError& e) {
        ShowError(BoundedMessage(e.Message()));
    }
    QCoreApplication::processEvents();
}

void TTemplateCommands::NewTemplate(TTemplateKind Kind) {
    if (!Main->FormFactory()) return;
    TXmlDocument document = NewTemplateDocument(Kind);
    if (!EditDocument(Kind, document)) return;
    SaveDocument(document);
}

// The opened file is only read. SaveDocument asks for a target again, so the original changes only
// if the user picks it there.
void TTemplateCommands::EditTemplate(TTemplateKind Kind) {
    if (!Main->FormFactory()) return;
    const TKindDef& def = KindDef(Kind);
    const QString file = Main->ChooseOpenFile(QStringLiteral("xml"), QString::fromUtf8(def.OpenFilter), QString());
    if (file.isEmpty()) return;
    const QString refusal = TranslateText(QString::fromUtf8(def.Refusal));
    TXmlDocument document;
    try {
        document = TXmlDocument::ParseFile(file);
    } catch (const EXmlError& e) {
        ShowError(refusal + QStringLiteral("\n\n") + BoundedMessage(e.Message()));
        return;
    }
    // A well-formed file of another kind is refused by its root name: a VelmoraExport file opened
    // through the CSV command gets the CSV refusal and never reaches the dialogs.
    if (!document.DocumentElement() || document.DocumentElement().Name() != TemplateRootName(Kind)) {
        ShowError(refusal);
        return;
    }
    if (!EditDocument(Kind, document)) return;
    SaveDocument(document);
}
