#pragma once
// The batch processing window: one of eight changes in bulk, chosen in a
// radio group and run by "Process". The names come from one-line input
// boxes (a cancelled box, or a blank new name, ends the choice without a
// change); the selections come from the people and companies lists; the
// work itself is the data module's (IBatchProcessing), one transaction per run.
//
//   auto* w = factory.ShowBatchProcessing();   // gets the batch operations and the factory

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class IBatchProcessing;
class IMainForms;

class TFmBatchProcessing : public QWidget {
    Q_OBJECT
public:
    // The choices of Group1, by position.
    enum TChoice {
        InitialsBySurname,
        InitialsByName,
        PeopleSectionName,
        CompaniesSectionName,
        PeopleFieldName,
        CompaniesFieldName,
        DateFieldsToIso,
        RelationshipName,
    };

    explicit TFmBatchProcessing(QWidget* parent = nullptr);

    void SetFormFactory(IMainForms* Factory) { FormFactory = Factory; }
    // The operations the choices run; a layout without changeable
    // relationship names offers no choice for them.
    void SetDataModule(IBatchProcessing* DataModule);

    // The text of one choice, for an edition that words it otherwise.
    void SetChoiceCaption(TChoice Choice, const QString& Caption);

    // The chosen position of Group1, -1 when none is chosen.
    int ItemIndex() const;
    void SetItemIndex(int Index);
    // "Process": runs the chosen change; nothing when none is chosen.
    void ProcessClick();

    QGroupBox* Group1;
    QPushButton* TntButton1;
    QPushButton* TntButton2;

private:
    void RenameSection(bool Companies);
    void RenameField(bool Companies);
    void ConvertDates();
    void RenameRelationship();

    QButtonGroup* Choices;
    IMainForms* FormFactory = nullptr;
    IBatchProcessing* DataModule = nullptr;
};
