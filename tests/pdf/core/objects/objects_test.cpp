/*
 * Checks how a TPDFStructure registers, shares and frees its objects, and how those objects write
 * themselves as PDF text. Many tests compare the object count or the change counter before and
 * after a step, so the order of the statements matters and an added object shifts the expected
 * numbers. Ownership is the common thread: containers hold their members, shared names and
 * indirect objects outlive a container's release, and copying into another store makes new objects
 * there.
 */
#include <gtest/gtest.h>

#include "pdf/core/objects/VellixStructure.h"

TEST(PDFStructure, RegistrationGrowsInThousands) {
  TPDFStructure store;
  EXPECT_EQ(store.GetSpareCount(), 0);
  store.NewNull();
  // The first object finds no spare place, so the list grows to 1,000 spare and uses one.
  EXPECT_EQ(store.GetSpareCount(), 999);
  while (store.GetSpareCount() > 100) store.NewNull();
  store.NewNull();  // 100 spare: no growth, 99 left
  EXPECT_EQ(store.GetSpareCount(), 99);
  store.NewNull();  // 99 spare: grows to exactly 1,000 spare, then holds 999
  EXPECT_EQ(store.GetSpareCount(), 999);
  // One object first, 899 to bring the spare places from 999 down to 100, then the two around the
  // threshold.
  EXPECT_EQ(store.GetObjectCount(), 1 + 899 + 2);
}

TEST(PDFStructure, ReleaseFreesOnlyWhatNothingHolds) {
  TPDFStructure store;
  TPDFName* type = store.GetCommonName("Type");
  TPDFNumeric* held = store.NewNumeric(1);
  TPDFArray* array = store.NewArrayOf({held});
  TPDFNumeric* loose = store.NewNumeric(2);
  const int32_t count = store.GetObjectCount();

  // Both calls must do nothing: the name is shared by the whole store, and the number is held by
  // the array.
  store.ReleaseObject(type);
  store.ReleaseObject(held);
  EXPECT_EQ(store.GetObjectCount(), count);
  EXPECT_TRUE(store.ReleaseObject(loose));
  EXPECT_EQ(store.GetObjectCount(), count - 1);
  // The list is one shorter, so the index that was last now lies past its end.
  EXPECT_EQ(store.GetObject(count - 1), nullptr);

  // A stream that something still holds keeps its dictionary.
  TPDFStream* stream = store.NewStream("data", false);
  TPDFDictionary* dictionary = stream->GetDictionary();
  TPDFArray* holder = store.NewArrayOf({stream});
  stream->Release();
  EXPECT_TRUE(store.IsRegistered(stream));
  EXPECT_TRUE(store.IsRegistered(dictionary));
  // Taking the stream out of the array ends the hold but does not free it; that is left to the
  // next Release.
  holder->Delete(0);
  const int32_t withStream = store.GetObjectCount();
  stream->Release();  // the stream, its dictionary and the /Length number; the shared key stays
  EXPECT_EQ(store.GetObjectCount(), withStream - 3);

  // Releasing a container frees the members nothing else holds, but never an indirect object.
  TPDFDictionary* page = store.NewDictionary();
  // An object number makes the page reachable through references, so releasing an array that lists
  // it must leave it alive.
  page->SetIndirect(7, 0);
  TPDFNumeric* inner = store.NewNumeric(3);
  TPDFArray* kids = store.NewArrayOf({page, inner});
  const int32_t withKids = store.GetObjectCount();
  kids->Release();
  EXPECT_EQ(store.GetObjectCount(), withKids - 2);  // the array and the number
  EXPECT_TRUE(store.IsRegistered(page));
  EXPECT_EQ(store.FindIndirectObject(7), page);
  const int32_t withArray = store.GetObjectCount();
  // The array was the last holder of the number 1, which ReleaseObject refused to free above; now
  // both go.
  array->Release();
  EXPECT_EQ(store.GetObjectCount(), withArray - 2);
}

TEST(PDFDictionary, KeysEntriesAndValues) {
  TPDFStructure store;
  TPDFDictionary* a = store.NewDictionary();
  TPDFDictionary* b = store.NewDictionary();
  a->SetValue("Type", store.NewName("Page"));
  b->SetValue("Type", store.NewName("Pages"));
  TPDFName* keyA = nullptr;
  TPDFName* keyB = nullptr;
  TPDFObject* value = nullptr;
  a->GetEntry(0, keyA, value);
  b->GetEntry(0, keyB, value);
  // A common key such as /Type is one name object for the whole store, while /Foo gets a separate
  // one in each dictionary.
  EXPECT_EQ(keyA, keyB);
  a->SetValue("Foo", store.NewNull());
  b->SetValue("Foo", store.NewNull());
  a->GetEntry(1, keyA, value);
  b->GetEntry(1, keyB, value);
  EXPECT_NE(keyA, keyB);
  EXPECT_TRUE(keyA->IsShared());

  // A dictionary does not take itself as a value: the count stays at /Type and /Foo.
  a->SetValue("Self", a);
  EXPECT_EQ(a->GetCount(), 2);
  a->SetValue("Type", store.NewName("Template"));  // replaced in place
  EXPECT_EQ(a->IndexOfKey("Type"), 0);
  EXPECT_EQ(a->GetTypeName(), "Template");
  a->SetValue("Half", store.NewNumeric(2.5));
  a->SetValue("Odd", store.NewNumeric(3.5));
  // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  EXPECT_EQ(a->GetInteger("Half", -1), 2);
  EXPECT_EQ(a->GetInteger("Odd", -1), 4);
  EXPECT_EQ(a->GetInteger("Missing", -1), -1);

  TPDFDictionary* target = store.NewDictionary();
  a->SetValue("Ref", store.NewIndRef(5, 0));
  // A reference that cannot be resolved gives null, not the reference object.
  EXPECT_EQ(a->GetValue("Ref", true), nullptr);  // no resolver yet
  store.OnResolveReference = [&](TPDFStructure&, int32_t n, int32_t g) -> TPDFObject* {
    return n == 5 && g == 0 ? target : nullptr;
  };
  EXPECT_EQ(a->GetValue("Ref", true), target);
  EXPECT_EQ(a->GetValue("Ref", false)->Kind(), TPDFKind::IndRef);
  a->Remove("Half");
  EXPECT_EQ(a->GetValue("Half"), nullptr);
}

TEST(PDFObjectText, KindsWriteTheirPDFForms) {
  TPDFStructure store;
  struct Case {
    TPDFObject* object;
    std::string text;
  };
  TPDFDictionary* page = store.NewDictionary();
  page->SetValue("Type", store.NewName("Page"));
  page->SetValue("Parent", store.NewIndRef(3, 0));
  TPDFDictionary* nested = store.NewDictionary();
  nested->SetValue("Inner", page);
  // Names write spaces, delimiters, "#" and bytes outside ASCII as "#" and two hex digits, so a
  // space becomes #20. A string whose kind is neither literal nor hexadecimal writes nothing.
  const Case cases[] = {
      {store.NewName("A B#C"), "/A#20B#23C"},
      {store.NewName("caf\xE9"), "/caf#E9"},
      {store.NewName("a/b(c)"), "/a#2Fb#28c#29"},
      {store.NewString("line\n)", TPDFString::kLiteral), "(line\\n\\))"},
      {store.NewString("\x08\t\r\f\\(", TPDFString::kLiteral), "(\\b\\t\\r\\f\\\\\\()"},
      {store.NewString("\x01\xAB", TPDFString::kHexadecimal), "<01AB>"},
      {store.NewString("x", 2), ""},
      {store.NewNumeric(612), "612"},
      {store.NewNumeric(0.5), "0.5"},
      {store.NewNumeric(1.0 / 3), "0.3333"},
      {store.NewNumeric(-0.00048828), "-0.000488"},  // small values keep three significant digits
      {store.NewNumeric(0.00004), "0.00004"},
      {store.NewIndRef(12, 0), "12 0 R"},
      {store.NewNull(), "null"},
      {store.NewBoolean(false), "false"},
      {store.NewIntegerArray({0, 0, 612, 792}), "[ 0 0 612 792 ]"},
      {store.NewArray(), "[ ]"},
      {store.NewDictionary(), "<<\n>>\n"},
      {page, "<<\n/Type /Page\n/Parent 3 0 R\n>>\n"},
      {nested, "<<\n/Inner <<\n/Type /Page\n/Parent 3 0 R\n>>\n>>\n"},
      {store.NewStream("abc", false), "<<\n/Length 3\n>>\nstream\nabc\nendstream"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.object->ToText(), c.text);

  // Each item takes seven characters with its space. Eleven items add 77 and twelve add 84, so a
  // line passes 80 at the twelfth; 30 items split into 12, 12 and 6, which makes two breaks.
  std::vector<double> numbers(30, 123.25);
  const std::string text = store.NewRealArray(numbers)->ToText();
  size_t start = 0, lines = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
    EXPECT_GT(at - start, 80u);
    EXPECT_LT(at - start, 92u);
    start = at + 1;
    ++lines;
  }
  EXPECT_EQ(lines, 2u);  // 12 items of 7 characters a line
}

TEST(PDFObjectText, SelfContainingObjectsStillWrite) {
  TPDFStructure store;
  TPDFArray* array = store.NewArray();
  TPDFDictionary* dictionary = store.NewDictionary();
  array->Add(dictionary);
  // The loop runs through two objects, so the check against a dictionary holding itself does not
  // catch it. Writing has to notice the return to an object still being written, put a PDF comment
  // there and go on with the next entry.
  dictionary->SetValue("Loop", array);
  dictionary->SetValue("After", store.NewNumeric(1));
  const std::string text = dictionary->ToText();
  EXPECT_NE(text.find("% entry left out"), std::string::npos);
  EXPECT_NE(text.find("/After 1"), std::string::npos);
}

TEST(PDFRectangle, NormalisesFourNumbers) {
  TPDFStructure store;
  TPDFRectangle box(store.NewIntegerArray({612, 792, 0, 0}));
  ASSERT_TRUE(box.IsValid());
  EXPECT_EQ(box.Left(), 0);
  EXPECT_EQ(box.Bottom(), 0);
  EXPECT_EQ(box.Right(), 612);
  EXPECT_EQ(box.Top(), 792);
  // Measures follow the normalised order left, bottom, right, top, not the array's: index 2 is 612
  // although the array has 0 there. An index out of range gives 0.
  EXPECT_EQ(box.GetMeasure(2), 612);
  EXPECT_EQ(box.GetMeasure(3), 792);
  EXPECT_EQ(box.GetMeasure(9), 0);
  // The top came from the second item, 792, so that item is changed and the array keeps its
  // unusual order.
  box.SetTop(800);
  EXPECT_EQ(box.Array()->ToText(), "[ 612 800 0 0 ]");  // the item that held the top changed
  EXPECT_FALSE(TPDFRectangle(store.NewIntegerArray({1, 2, 3})).IsValid());
  TPDFArray* withName = store.NewIntegerArray({1, 2, 3});
  withName->Add(store.NewName("X"));
  // Four items are not enough; all of them must be numbers.
  EXPECT_FALSE(TPDFRectangle(withName).IsValid());
}

TEST(PDFDictionary, AssignSharesWithinAStoreAndCopiesAcross) {
  TPDFStructure source, target;
  TPDFDictionary* from =
      PDFCast<TPDFDictionary>(source.ParseObject("<< /FontMatrix [0.00048828 0 0 0.00048828 0 0] /P 4 0 R /S (x) >>"));
  ASSERT_NE(from, nullptr);
  TPDFDictionary* same = source.NewDictionary();
  same->Assign(*from);
  // Within one store both dictionaries point to the same value object.
  EXPECT_EQ(same->GetValue("P"), from->GetValue("P"));
  TPDFDictionary* copy = target.NewDictionary();
  copy->Assign(*from);
  // Across stores the values are new objects owned by the target, since an object belongs to the
  // store that registered it.
  EXPECT_EQ(&copy->GetValue("P")->Owner(), &target);
  EXPECT_EQ(copy->ToText(), from->ToText());
  auto* matrix = PDFCast<TPDFArray>(copy->GetValue("FontMatrix"));
  ASSERT_NE(matrix, nullptr);
  // The text form shortens this number to 0.000488, so equal text does not prove an equal value;
  // the copy must keep every digit.
  EXPECT_DOUBLE_EQ(PDFCast<TPDFNumeric>(matrix->GetItem(0))->GetValue(), 0.00048828);
  // Shifts the references in the copy, 4+10=14, and leaves the source as it was.
  copy->OffsetObjectNumbers(10);
  EXPECT_EQ(copy->GetValue("P")->ToText(), "14 0 R");
  EXPECT_EQ(from->GetValue("P")->ToText(), "4 0 R");
}

TEST(PDFStructure, ChangesCountFreesRenumberingsAndClearsOnly) {
  // Caches that find objects by address or number (the document's font collection) compare this.
  TPDFStructure store;
  const uint64_t start = store.Changes();
  TPDFDictionary* font = store.NewDictionary();
  font->SetIndirect(12, 0);
  store.NewNumeric(3);
  EXPECT_EQ(store.Changes(), start) << "new objects and a first number change nothing";
  font->SetIndirect(12, 0);
  EXPECT_EQ(store.Changes(), start) << "the same number again";
  font->SetIndirect(13, 0);
  EXPECT_EQ(store.Changes(), start + 1) << "a renumbering";
  // Number 13 now leads to the new dictionary, so a cache that found the font by that number would
  // be out of date.
  store.NewDictionary()->SetIndirect(13, 0);
  EXPECT_EQ(store.Changes(), start + 2) << "another object taking the number over";
  EXPECT_TRUE(store.ReleaseObject(store.NewNumeric(4)));
  EXPECT_EQ(store.Changes(), start + 3) << "a free";
  // Clearing counts as one change, however many objects it drops.
  store.Clear();
  EXPECT_EQ(store.Changes(), start + 4) << "a clear";
}
