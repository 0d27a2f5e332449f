/*
 * Reads the contacts folders of an Outlook data file through libpst and returns them as a tree of
 * plain values. ContactsFolder opens the file, loads its index and extended attributes, and lets
 * Walk go through the folder tree; ReadItem copies each item found in a contacts folder, with its
 * texts, dates and attachments. The libpst structures live only while the file is open, so
 * whatever is returned has been copied out of them before pst_close.
 */
#include "PstOutlookSource.h"

#include "base/Exceptions.h"

#include <QFile>

extern "C" {
#include <libpst/libpst.h>
}

namespace {

// Converts the string to UTF-8 in place, which is why Value is a reference that is not const: the
// libpst item itself is changed. A missing string gives an empty result.
QString Text(pst_item* Item, pst_string& Value) {
    if (!Value.str) return {};
    pst_convert_utf8(Item, &Value);
    return QString::fromUtf8(Value.str);
}

// Days from 1899-12-30; 0 for none.
double OleDays(const FILETIME* Time) {
    if (!Time) return 0;
    // A FILETIME counts steps of 100 nanoseconds from 1601-01-01. A day has 864000000000 of them,
    // and 109205 days lie between that date and 1899-12-30. For 1970-01-01 this gives 134774 -
    // 109205 = 25569.
    const quint64 ticks = (quint64(Time->dwHighDateTime) << 32) | Time->dwLowDateTime;
    return double(ticks) / 864000000000.0 - 109205.0;
}

using TContactText = pst_string pst_item_contact::*;

// Outlook's property names and the fields libpst reads them into.
const QList<QPair<const char*, TContactText>>& ContactTexts() {
    static const QList<QPair<const char*, TContactText>> map{
        {"FullName", &pst_item_contact::fullname},
        {"FirstName", &pst_item_contact::first_name},
        {"LastName", &pst_item_contact::surname},
        {"MiddleName", &pst_item_contact::middle_name},
        {"Title", &pst_item_contact::display_name_prefix},
        {"Suffix", &pst_item_contact::suffix},
        {"CompanyName", &pst_item_contact::company_name},
        {"Department", &pst_item_contact::department},
        {"JobTitle", &pst_item_contact::job_title},
        {"Profession", &pst_item_contact::profession},
        {"OfficeLocation", &pst_item_contact::office_loc},
        {"ManagerName", &pst_item_contact::manager_name},
        {"AssistantName", &pst_item_contact::assistant_name},
        {"AssistantTelephoneNumber", &pst_item_contact::assistant_phone},
        {"NickName", &pst_item_contact::nickname},
        {"Spouse", &pst_item_contact::spouse_name},
        {"Hobby", &pst_item_contact::hobbies},
        {"Language", &pst_item_contact::language},
        {"Account", &pst_item_contact::account_name},
        {"BillingInformation", &pst_item_contact::billing_information},
        {"Mileage", &pst_item_contact::mileage},
        {"CustomerID", &pst_item_contact::customer_id},
        {"GovernmentIDNumber", &pst_item_contact::gov_id},
        {"OrganizationalIDNumber", &pst_item_contact::org_id},
        {"ComputerNetworkName", &pst_item_contact::computer_name},
        {"FTPSite", &pst_item_contact::ftp_site},
        {"InternetFreeBusyAddress", &pst_item_contact::free_busy_address},
        {"Email1Address", &pst_item_contact::address1},
        {"Email1AddressType", &pst_item_contact::address1_transport},
        {"Email2Address", &pst_item_contact::address2},
        {"Email2AddressType", &pst_item_contact::address2_transport},
        {"Email3Address", &pst_item_contact::address3},
        {"Email3AddressType", &pst_item_contact::address3_transport},
        {"BusinessTelephoneNumber", &pst_item_contact::business_phone},
        {"Business2TelephoneNumber", &pst_item_contact::business_phone2},
        {"BusinessFaxNumber", &pst_item_contact::business_fax},
        {"BusinessHomePage", &pst_item_contact::business_homepage},
        {"BusinessAddress", &pst_item_contact::business_address},
        {"BusinessAddressStreet", &pst_item_contact::business_street},
        {"BusinessAddressCity", &pst_item_contact::business_city},
        {"BusinessAddressState", &pst_item_contact::business_state},
        {"BusinessAddressPostalCode", &pst_item_contact::business_postal_code},
        {"BusinessAddressCountry", &pst_item_contact::business_country},
        {"BusinessAddressPostOfficeBox", &pst_item_contact::business_po_box},
        {"CallbackTelephoneNumber", &pst_item_contact::callback_phone},
        {"CarTelephoneNumber", &pst_item_contact::car_phone},
        {"CompanyMainTelephoneNumber", &pst_item_contact::company_main_phone},
        {"HomeTelephoneNumber", &pst_item_contact::home_phone},
        {"Home2TelephoneNumber", &pst_item_contact::home_phone2},
        {"HomeFaxNumber", &pst_item_contact::home_fax},
        {"HomeAddress", &pst_item_contact::home_address},
        {"HomeAddressStreet", &pst_item_contact::home_street},
        {"HomeAddressCity", &pst_item_contact::home_city},
        {"HomeAddressState", &pst_item_contact::home_state},
        {"HomeAddressPostalCode", &pst_item_contact::home_postal_code},
        {"HomeAddressCountry", &pst_item_contact::home_country},
        {"HomeAddressPostOfficeBox", &pst_item_contact::home_po_box},
        {"OtherAddress", &pst_item_contact::other_address},
        {"OtherAddressStreet", &pst_item_contact::other_street},
        {"OtherAddressCity", &pst_item_contact::other_city},
        {"OtherAddressState", &pst_item_contact::other_state},
        {"OtherAddressPostalCode", &pst_item_contact::other_postal_code},
        {"OtherAddressCountry", &pst_item_contact::other_country},
        {"OtherAddressPostOfficeBox", &pst_item_contact::other_po_box},
        {"OtherTelephoneNumber", &pst_item_contact::other_phone},
        {"ISDNNumber", &pst_item_contact::isdn_phone},
        {"MobileTelephoneNumber", &pst_item_contact::mobile_phone},
        {"PagerNumber", &pst_item_contact::pager_phone},
        {"PersonalHomePage", &pst_item_contact::personal_homepage},
        {"PrimaryTelephoneNumber", &pst_item_contact::primary_phone},
        {"RadioTelephoneNumber", &pst_item_contact::radio_phone},
        {"TelexNumber", &pst_item_contact::telex},
        {"TTYTDDTelephoneNumber", &pst_item_contact::ttytdd_phone},
        {"MailingAddressStreet", &pst_item_contact::work_address_street},
        {"MailingAddressCity", &pst_item_contact::work_address_city},
        {"MailingAddressState", &pst_item_contact::work_address_state},
        {"MailingAddressPostalCode", &pst_item_contact::work_address_postalcode},
        {"MailingAddressCountry", &pst_item_contact::work_address_country},
        {"MailingAddressPostOfficeBox", &pst_item_contact::work_address_postofficebox},
    };
    return map;
}

TOutlookItem ReadItem(pst_file* File, pst_item* Item) {
    TOutlookItem out;
    // The type alone is not enough, since the contact pointer is followed below. Other items
    // return at once with IsContact false, and Walk still adds them to the folder.
    out.IsContact = Item->type == PST_TYPE_CONTACT && Item->contact;
    if (!out.IsContact) return out;
    pst_item_contact* contact = Item->contact;
    for (const auto& [name, field] : ContactTexts())
        if (const QString value = Text(Item, contact->*field); !value.isEmpty()) out.Texts.insert(name, value);
    if (const QString body = Text(Item, Item->body); !body.isEmpty()) out.Texts.insert(QStringLiteral("Body"), body);
    // Outlook keeps a contact's categories in the named property "Keywords";
    // libpst hands named properties over as extra fields.
    for (pst_item_extra_field* f = Item->extra_fields; f; f = f->next)
        if (f->field_name && f->value && qstrcmp(f->field_name, "Keywords") == 0)
            out.Texts.insert(QStringLiteral("Categories"), QString::fromUtf8(f->value));
    // OleDays returns 0 for a missing time, so a date of exactly 1899-12-30 also counts as none.
    if (const double d = OleDays(contact->birthday); d != 0) out.Dates.insert(QStringLiteral("Birthday"), d);
    if (const double d = OleDays(contact->wedding_anniversary); d != 0)
        out.Dates.insert(QStringLiteral("Anniversary"), d);
    out.Gender = contact->gender;
    for (pst_item_attach* a = Item->attach; a; a = a->next) {
        TOutlookAttachment attachment;
        // An attachment shown nowhere in the body (-1) is at position 0 for Outlook.
        attachment.Position = a->position < 0 ? 0 : a->position;
        // The long file name is in filename2; the short one in filename1 is used only when there
        // is no long one.
        attachment.FileName = Text(Item, a->filename2.str ? a->filename2 : a->filename1);
        // Small attachments can be in memory already, as part of the item. Their bytes are copied
        // because pst_freeItem releases them with the item.
        if (a->data.data) {
            attachment.Bytes = QByteArray(a->data.data, qsizetype(a->data.size));
        } else {
            // Otherwise the content is read from the file into a buffer that belongs to the
            // caller. QByteArray makes its own copy, so the buffer is freed right after; free
            // accepts a null pointer when nothing was read.
            pst_binary data = pst_attach_to_mem(File, a);
            if (data.data) attachment.Bytes = QByteArray(data.data, qsizetype(data.size));
            free(data.data);
        }
        // Outlook stores a contact's picture as an attachment of this name; the comparison is
        // exact. The picture stays in the attachment list as well.
        if (attachment.FileName == u"ContactPicture.jpg") out.HasPicture = true;
        out.Attachments << attachment;
    }
    return out;
}

// Contacts folders found below Node join Into; the items of a contacts folder
// are its own.
void Walk(pst_file* File, pst_desc_tree* Node, TOutlookFolder& Into, bool InContacts) {
    for (; Node; Node = Node->next) {
        pst_item* item = pst_parse_item(File, Node, nullptr);
        // A node that cannot be parsed is skipped together with everything below it, and the walk
        // goes on with its sibling.
        if (!item) continue;
        if (item->folder) {
            if (item->type == PST_TYPE_CONTACT) {
                TOutlookFolder folder;
                folder.Name = Text(item, item->file_as);
                Walk(File, Node->child, folder, true);
                // Added only after the walk below it, because the list takes a copy; items read
                // later would not reach that copy.
                Into.Folders << folder;
            } else {
                // Passing false leaves out the items of mail and other folders, while contacts
                // folders deeper down are still found.
                Walk(File, Node->child, Into, false);
            }
        } else if (InContacts) {
            Into.Items << ReadItem(File, item);
        }
        // Each parsed item is released once its values have been copied, so memory does not grow
        // with the size of the file.
        pst_freeItem(item);
    }
}

}  // namespace

// Throws EAppError with one and the same message whenever the file cannot be opened or its
// structure cannot be read. A readable file without contacts folders gives an empty root instead.
TOutlookFolder TPstOutlookSource::ContactsFolder() {
    const QString refused =
        QStringLiteral("The file %1 is not an Outlook data file (.pst), or it is damaged. Nothing was imported.")
            .arg(FileName_);
    pst_file file;
    // Stands before the try block because a failed open leaves no file to close. The code page is
    // the one libpst assumes for strings that are not Unicode.
    if (pst_open(&file, QFile::encodeName(FileName_).constData(), "windows-1252") != 0) throw EAppError(refused);
    TOutlookFolder root;
    try {
        if (pst_load_index(&file) != 0) throw EAppError(refused);
        // Has to come before items are parsed: it loads the names of the named properties, and
        // without them ReadItem would not find "Keywords".
        pst_load_extended_attributes(&file);
        pst_item* top = pst_parse_item(&file, file.d_head, nullptr);
        if (!top) throw EAppError(refused);
        pst_desc_tree* folders = pst_getTopOfFolders(&file, top);
        // The top item is needed only to find the folder tree. The tree nodes belong to the file
        // and not to the item, so folders stays valid after this call.
        pst_freeItem(top);
        if (!folders) throw EAppError(refused);
        // Starts at the children, so the top folder itself is not tested or listed. If the walk
        // throws, the handler below closes the file before passing the exception on.
        Walk(&file, folders->child, root, false);
    } catch (...) {
        pst_close(&file);
        throw;
    }
    pst_close(&file);
    return root;
}
