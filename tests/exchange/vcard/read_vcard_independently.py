#!/usr/bin/python3
"""Reads a vCard file with readers that are not ours and prints what each
makes of it, as JSON: {"readers": {"vobject": [cards], "evolution": [cards]},
"missing": {reader: why}, "failed": {reader: why}}. A reader is missing when
it is not installed (its modules do not load); it failed when it is
installed and could not read the file, whatever the error. A card is a list
of properties in card order, each {"group", "name", "values"}: the values
are the parts of a structured value (N, ADR, ORG) or of a list, else the one
value; a binary value is given as "<N bytes>" with its length.

vobject reads vCard 2.1 only with allowQP (its own switch for quoted-printable
line breaks); Evolution's parser comes through GObject introspection."""

import base64
import json
import sys


def load_vobject():
    import vobject

    return vobject


def load_evolution():
    import gi

    gi.require_version("EBookContacts", "1.2")   # ValueError without the typelib
    from gi.repository import EBookContacts

    return EBookContacts


def vobject_cards(vobject, data):
    cards = []
    for card in vobject.readComponents(data, allowQP=True):
        props = []
        for line in card.getChildren():
            value = line.value
            if isinstance(value, bytes):
                values = ["<%d bytes>" % len(value)]
            elif isinstance(value, vobject.vcard.Name):
                values = [value.family, value.given, value.additional, value.prefix, value.suffix]
            elif isinstance(value, vobject.vcard.Address):
                values = [value.box, value.extended, value.street, value.city, value.region, value.code,
                          value.country]
            elif isinstance(value, list):
                values = value
            else:
                values = [value]
            values = [",".join(v) if isinstance(v, list) else v for v in values]
            props.append({"group": line.group or "", "name": line.name.upper(), "values": values})
        cards.append(props)
    return cards


def evolution_cards(EBookContacts, data):
    cards = []
    # The card as the file has it, CR LF and all: the parser joins a
    # continuation line of quoted-printable after CR LF otherwise than after LF.
    for chunk in data.split("END:VCARD")[:-1]:
        card = EBookContacts.VCard.new_from_string(chunk.strip() + "\r\nEND:VCARD\r\n")
        props = []
        for attribute in card.get_attributes():
            encoded = any(p.get_name().upper() == "ENCODING" and
                          [v.upper() for v in p.get_values()] in (["B"], ["BASE64"])
                          for p in attribute.get_params())
            if encoded:   # the parser keeps the Base64 text
                values = ["<%d bytes>" % len(base64.b64decode("".join(attribute.get_values())))]
            else:
                values = list(attribute.get_values())
            props.append({"group": attribute.get_group() or "", "name": attribute.get_name().upper(),
                          "values": values})
        cards.append(props)
    return cards


def main():
    with open(sys.argv[1], newline="", encoding="utf-8") as f:
        data = f.read()
    out = {"readers": {}, "missing": {}, "failed": {}}
    for name, load, reader in (("vobject", load_vobject, vobject_cards),
                               ("evolution", load_evolution, evolution_cards)):
        try:
            module = load()
        except (ImportError, ValueError) as e:
            out["missing"][name] = str(e)
            continue
        try:
            out["readers"][name] = reader(module, data)
        except Exception as e:   # a parse error of any kind is the reader failing on our file
            out["failed"][name] = "%s: %s" % (type(e).__name__, e)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
