// Table records against an in-memory stand-in for the database component.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "db/project_option.h"
#include "db/sql_quote.h"
#include "db/table_records.h"
#include "fake_database.h"

namespace {

using qs::com::SafeArray;
using qs::com::Variant;
using qs::elec::GlobalRecord;
using qs::test::FakeDatabase;

SafeArray globalRow(std::int32_t ix, const std::string& key, const Variant& text, const Variant& number) {
  return {Variant::string("ixGlobal"), Variant::i4(ix), Variant::string("sKey"),  Variant::string(key),
          Variant::string("bNumeric"), Variant::i2(0),  Variant::string("sText"), text,
          Variant::string("dNumber"),  number};
}

class GlobalFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    db.addRow("tblGlobal", globalRow(1, "PHOTO-IS_METRIC", Variant::string("YES"), Variant::null()));
    db.addRow("tblGlobal", globalRow(2, "SCALE", Variant::null(), Variant::r8(2.5)));
    db.addRow("tblGlobal", globalRow(3, "NAME", Variant::string("North"), Variant::r8(7)));
  }
  FakeDatabase db;
};

TEST_F(GlobalFixture, EditSendsOnlyTheChangedPair) {
  GlobalRecord rec(&db);
  ASSERT_TRUE(rec.loadByIndex(3));
  rec.beginEdit();
  EXPECT_EQ(rec.editKey(), 3);
  rec.setSText("abc");
  db.calls.clear();
  EXPECT_TRUE(rec.save());
  EXPECT_EQ(db.calls, (std::vector<std::string>{"SetTable tblGlobal ixGlobal", "Seek 3", "UpdateRow"}));
  EXPECT_EQ(db.lastImage, (SafeArray{Variant::string("sText"), Variant::string("abc")}));
  EXPECT_FALSE(rec.isEditMode());
  EXPECT_EQ(rec.editKey(), 0);
  EXPECT_FALSE(rec.isChanged(GlobalRecord::sText));
  // The stored row keeps the other fields.
  GlobalRecord again(&db);
  ASSERT_TRUE(again.loadByIndex(3));
  std::string text;
  EXPECT_TRUE(again.getSText(text));
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(again.getSKey(), "NAME");
}

TEST_F(GlobalFixture, NullIsWrittenAndReadBack) {
  GlobalRecord rec(&db);
  ASSERT_TRUE(rec.loadByIndex(3));
  double number = 0;
  ASSERT_TRUE(rec.getDNumber(number));
  EXPECT_EQ(number, 7.0);
  rec.beginEdit();
  rec.setDNumberNull();
  rec.save();
  EXPECT_EQ(db.lastImage, (SafeArray{Variant::string("dNumber"), Variant::null()}));

  GlobalRecord fresh(&db);
  ASSERT_TRUE(fresh.loadByIndex(3));
  number = 99;
  EXPECT_FALSE(fresh.getDNumber(number));
  EXPECT_EQ(number, 0.0);
  EXPECT_TRUE(fresh.isNull(GlobalRecord::dNumber));
  // Written back untouched, a null stays a null.
  fresh.beginEdit();
  fresh.setSKey("RENAMED");
  fresh.setDNumberNull();
  fresh.save();
  EXPECT_EQ(db.lastImage, (SafeArray{Variant::string("sKey"), Variant::string("RENAMED"), Variant::string("dNumber"),
                                     Variant::null()}));
}

TEST_F(GlobalFixture, InsertTakesTheKeyTheDatabaseAssigns) {
  GlobalRecord rec(&db);
  rec.beginNew();
  rec.setBNumeric(true);
  rec.setSKey("NEW");
  db.calls.clear();
  EXPECT_TRUE(rec.save());
  EXPECT_EQ(db.calls, (std::vector<std::string>{"SetTable tblGlobal ixGlobal", "AddRow"}));
  // Field order, not call order; booleans as -1.
  EXPECT_EQ(db.lastImage,
            (SafeArray{Variant::string("sKey"), Variant::string("NEW"), Variant::string("bNumeric"), Variant::i2(-1)}));
  EXPECT_EQ(rec.getIxGlobal(), 4);
  EXPECT_FALSE(rec.isInsertMode());
  ASSERT_TRUE(rec.loadByText("NEW"));
  EXPECT_EQ(rec.getIxGlobal(), 4);
  EXPECT_TRUE(rec.getBNumeric());
}

TEST_F(GlobalFixture, SaveWithoutModeOrChangesWritesNothing) {
  GlobalRecord rec(&db);
  ASSERT_TRUE(rec.loadByIndex(1));
  rec.setSText("not in a mode");
  db.calls.clear();
  rec.save();
  rec.beginEdit();
  rec.save();
  EXPECT_TRUE(db.calls.empty());
  EXPECT_FALSE(rec.isChanged(GlobalRecord::sText));
}

TEST_F(GlobalFixture, EditOfAVanishedRowWritesNothingAndClearsTheFlags) {
  GlobalRecord rec(&db);
  ASSERT_TRUE(rec.loadByIndex(2));
  rec.beginEdit();
  rec.setSText("x");
  GlobalRecord other(&db);
  ASSERT_TRUE(other.loadByIndex(2));
  ASSERT_TRUE(other.deleteCurrent());
  db.calls.clear();
  EXPECT_FALSE(rec.save());
  EXPECT_EQ(db.calls, (std::vector<std::string>{"SetTable tblGlobal ixGlobal", "Seek 2"}));
  EXPECT_FALSE(rec.isEditMode());
  EXPECT_FALSE(rec.isChanged(GlobalRecord::sText));
}

TEST_F(GlobalFixture, FailedSeekLeavesTheMembers) {
  GlobalRecord rec(&db);
  ASSERT_TRUE(rec.loadByText("NAME"));
  EXPECT_EQ(db.calls.front(), "SetTable tblGlobal sKey");
  EXPECT_FALSE(rec.loadByIndex(42));
  EXPECT_FALSE(rec.loadByText("MISSING"));
  EXPECT_EQ(rec.getIxGlobal(), 3);
  EXPECT_EQ(rec.getSKey(), "NAME");
}

TEST_F(GlobalFixture, IteratesRowsAndReadsFieldsByName) {
  GlobalRecord rec(&db);
  std::vector<std::int32_t> keys;
  for (bool ok = rec.moveFirst(); ok; ok = rec.moveNext()) keys.push_back(rec.getIxGlobal());
  EXPECT_EQ(keys, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(rec.isAtEnd());
  EXPECT_FALSE(rec.isAtStart());
  ASSERT_TRUE(rec.moveFirstRow());
  EXPECT_EQ(rec.getIxGlobal(), 1);
  EXPECT_FALSE(rec.isAtEnd());
  Variant value;
  ASSERT_TRUE(rec.fieldValue("sKey", value));
  EXPECT_EQ(value, Variant::string("PHOTO-IS_METRIC"));
  EXPECT_FALSE(rec.fieldValue("sNothing", value));
  EXPECT_EQ(db.calls.back(), "FieldValue sNothing");
}

TEST(TableRecord, EmptyTableIsAtBothEnds) {
  FakeDatabase db;
  qs::elec::FloorRecord rec(&db);
  EXPECT_TRUE(rec.selectIndex(""));
  EXPECT_TRUE(rec.isAtEnd());
  EXPECT_TRUE(rec.isAtStart());
  EXPECT_FALSE(rec.moveFirst());
}

TEST(TableRecord, LoadRowConversions) {
  GlobalRecord rec;
  rec.setDNumber(5);  // a value the null below has to clear
  rec.beginEdit();
  rec.setSKey("pending");
  // Out of field order, with a name the table lacks.
  rec.loadRow(Variant::array({Variant::string("dNumber"), Variant::null(), Variant::string("sUnknown"),
                              Variant::string("ignored"), Variant::string("sKey"), Variant::string("KEY   "),
                              Variant::string("bNumeric"), Variant::i2(-1), Variant::string("sText"), Variant(),
                              Variant::string("ixGlobal"), Variant::i4(12)}));
  EXPECT_EQ(rec.getIxGlobal(), 12);
  EXPECT_EQ(rec.getSKey(), "KEY");
  EXPECT_TRUE(rec.getBNumeric());
  std::string text = "stale";
  EXPECT_FALSE(rec.getSText(text));
  EXPECT_EQ(text, "");
  double number = 1;
  EXPECT_FALSE(rec.getDNumber(number));
  EXPECT_EQ(number, 0.0);
  EXPECT_FALSE(rec.isChanged(GlobalRecord::sKey));
  EXPECT_EQ(rec.editKey(), 0);

  struct BoolCase {
    Variant value;
    bool expected;
  };
  const BoolCase bools[] = {{Variant::i2(-1), true},        {Variant::i2(0), false}, {Variant::i2(1), false},
                            {Variant::boolean(true), true}, {Variant::i4(-1), true}, {Variant::null(), false}};
  for (const BoolCase& c : bools) {
    rec.loadRow(Variant::array({Variant::string("bNumeric"), c.value}));
    EXPECT_EQ(rec.getBNumeric(), c.expected) << FakeDatabase::show(c.value);
  }
  // Trailing blanks go, leading and inner ones stay.
  rec.loadRow(Variant::array({Variant::string("sText"), Variant::string("  a b  ")}));
  ASSERT_TRUE(rec.getSText(text));
  EXPECT_EQ(text, "  a b");
  rec.loadRow(Variant::array({Variant::string("sText"), Variant::string("   ")}));
  ASSERT_TRUE(rec.getSText(text));
  EXPECT_EQ(text, "");
}

TEST(TableRecord, FreshRecordHasNullFlagsSet) {
  qs::elec::CircuitRecord rec;
  const auto& fields = rec.table().fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(rec.isNull(static_cast<int>(i)), fields[i].nullable) << fields[i].name;
    EXPECT_FALSE(rec.isChanged(static_cast<int>(i)));
  }
}

// A full row of a table: every field with a value of its type.
Variant fullRow(const qs::elec::TableDef& t, std::int32_t key) {
  SafeArray row;
  for (const auto& f : t.fields) {
    row.push_back(Variant::string(f.name));
    switch (f.type) {
      case qs::elec::FieldType::Int:
        row.push_back(Variant::i4(&f == &t.fields.front() ? key : 7));
        break;
      case qs::elec::FieldType::Real:
        row.push_back(Variant::r8(1.5));
        break;
      case qs::elec::FieldType::Text:
        row.push_back(Variant::string("t"));
        break;
      case qs::elec::FieldType::Bool:
        row.push_back(Variant::i2(-1));
        break;
    }
  }
  return Variant::array(row);
}

template <class Record, class Change>
SafeArray saveOneChange(Change change) {
  FakeDatabase db;
  db.addRow(Record::definition().name, fullRow(Record::definition(), 9).items());
  Record rec(&db);
  EXPECT_TRUE(rec.loadByIndex(9));
  rec.beginEdit();
  change(rec);
  EXPECT_TRUE(rec.save());
  return db.lastImage;
}

TEST(TableRecord, OneChangeOfAWideTableSendsOnePair) {
  EXPECT_EQ(saveOneChange<qs::elec::PanelRecord>([](auto& r) { r.setDKVA(112.5); }),
            (SafeArray{Variant::string("dKVA"), Variant::r8(112.5)}));
  EXPECT_EQ(saveOneChange<qs::elec::PanelRecord>([](auto& r) { r.setBIGBus(false); }),
            (SafeArray{Variant::string("bIGBus"), Variant::i2(0)}));
  EXPECT_EQ(saveOneChange<qs::elec::PanelRecord>([](auto& r) { r.setBConduitFixed2(5); }),
            (SafeArray{Variant::string("bConduitFixed2"), Variant::i4(5)}));
  EXPECT_EQ(saveOneChange<qs::elec::CircuitRecord>([](auto& r) { r.setCIR_DESC_FIXED_3("LIGHTS"); }),
            (SafeArray{Variant::string("CIR_DESC_FIXED_3"), Variant::string("LIGHTS")}));
  EXPECT_EQ(saveOneChange<qs::elec::CircuitRecord>([](auto& r) { r.setIxBreakerNull(); }),
            (SafeArray{Variant::string("ixBreaker"), Variant::null()}));
}

TEST(TableRecord, PrefixExceptionsAreIntegers) {
  static_assert(std::is_same_v<qs::elec::EquLRecord::dDiscZ_type, std::int32_t>);
  static_assert(std::is_same_v<qs::elec::PanelRecord::bFaultIgnoreFeeder_type, std::int32_t>);
  qs::elec::EquLRecord equ;
  equ.loadRow(Variant::array({Variant::string("dDiscZ"), Variant::i4(-3)}));
  std::int32_t z = 0;
  ASSERT_TRUE(equ.getDDiscZ(z));
  EXPECT_EQ(z, -3);
  EXPECT_EQ(equ.value(qs::elec::EquLRecord::dDiscZ), Variant::i4(-3));
  qs::elec::PanelRecord panel;
  panel.loadRow(Variant::array({Variant::string("bFaultIgnoreFeeder"), Variant::i4(2)}));
  std::int32_t feeder = 0;
  ASSERT_TRUE(panel.getBFaultIgnoreFeeder(feeder));
  EXPECT_EQ(feeder, 2);
}

TEST(TableRecord, SeeksOnTwoFieldIndexes) {
  FakeDatabase db;
  db.addRow("tblLtgGroupBoundary",
            {Variant::string("ixLtgGroupBoundary"), Variant::i4(1), Variant::string("ixLtgGroup"), Variant::i4(4),
             Variant::string("iNumber"), Variant::i4(2), Variant::string("dX"), Variant::r8(10)});
  db.addRow("tblLayerKey", {Variant::string("ixLayerKey"), Variant::i4(6), Variant::string("ixLayerSystem"),
                            Variant::i4(3), Variant::string("sKey"), Variant::string("LTG")});
  qs::elec::LtgGroupBoundaryRecord boundary(&db);
  EXPECT_FALSE(boundary.loadByTwoKeys(4, 1));
  ASSERT_TRUE(boundary.loadByTwoKeys(4, 2));
  EXPECT_EQ(boundary.getIxLtgGroupBoundary(), 1);
  EXPECT_EQ(db.calls[0], "SetTable tblLtgGroupBoundary ixLtgGroupBoundaryOrder");
  EXPECT_EQ(db.calls[1], "Seek2 4 1");
  qs::elec::LayerKeyRecord layerKey(&db);
  ASSERT_TRUE(layerKey.loadByTwoKeys(3, "LTG"));
  EXPECT_EQ(layerKey.getIxLayerKey(), 6);
}

TEST(TableRecord, DetachedRecordDoesNothing) {
  GlobalRecord rec;
  EXPECT_FALSE(rec.isAttached());
  EXPECT_FALSE(rec.loadByIndex(1));
  EXPECT_FALSE(rec.loadByText("X"));
  EXPECT_FALSE(rec.selectIndex(""));
  EXPECT_FALSE(rec.moveFirst());
  EXPECT_FALSE(rec.moveNext());
  EXPECT_FALSE(rec.moveFirstRow());
  EXPECT_FALSE(rec.deleteCurrent());
  Variant value;
  EXPECT_FALSE(rec.fieldValue("sKey", value));
  EXPECT_TRUE(rec.isAtEnd());
  EXPECT_TRUE(rec.isAtStart());
  rec.beginNew();
  rec.setSKey("kept");
  EXPECT_FALSE(rec.save());
  EXPECT_EQ(rec.getSKey(), "kept");
  EXPECT_EQ(rec.getIxGlobal(), 0);
}

TEST(TableRecord, HoldsItsOwnReference) {
  FakeDatabase db;
  {
    GlobalRecord a(&db);
    qs::elec::PanelRecord b(&db);
    GlobalRecord copy = a;
    EXPECT_EQ(db.references, 4);
  }
  EXPECT_EQ(db.references, 1);
}

TEST(TableRecord, FailingCallRaisesComError) {
  FakeDatabase db;
  db.addRow("tblGlobal", globalRow(1, "A", Variant::null(), Variant::null()));
  GlobalRecord rec(&db);
  for (const char* call : {"SetTable", "Seek"}) {
    db.failingCall = call;
    db.failure = qs::com::E_INVALIDARG;
    try {
      rec.loadByIndex(1);
      ADD_FAILURE() << call << " failure not raised";
    } catch (const qs::com::ComError& e) {
      EXPECT_EQ(e.error(), qs::com::E_INVALIDARG) << call;
    }
  }
  db.failingCall.clear();
  ASSERT_TRUE(rec.loadByIndex(1));
  rec.beginEdit();
  rec.setSKey("B");
  db.failingCall = "UpdateRow";
  EXPECT_THROW(rec.save(), qs::com::ComError);
}

TEST(SqlQuote, Cases) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "' '"},      {"abc", "'abc'"}, {"O'Brien", "'O''Brien'"}, {"'", "''''"},
      {"''", "''''''"}, {" ", "' '"},     {"a\"b", "'a\"b'"},        {"it's 'x'", "'it''s ''x'''"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(qs::elec::sqlQuote(text), quoted) << text;
}

TEST_F(GlobalFixture, ProjectOptions) {
  GlobalRecord shared(&db);
  EXPECT_EQ(qs::elec::projectOption(&shared, "PHOTO-IS_METRIC"), "YES");
  EXPECT_TRUE(qs::elec::projectOptionOn(&shared, "PHOTO-IS_METRIC"));
  EXPECT_EQ(db.calls.front(), "SetTable tblGlobal sKey");
  EXPECT_EQ(qs::elec::projectOption(&shared, "NAME"), "North");
  EXPECT_FALSE(qs::elec::projectOptionOn(&shared, "NAME"));
  // A null text and a missing row read as empty, also right after a row
  // that had text.
  EXPECT_EQ(qs::elec::projectOption(&shared, "SCALE"), "");
  EXPECT_EQ(qs::elec::projectOption(&shared, "NAME"), "North");
  EXPECT_EQ(qs::elec::projectOption(&shared, "MISSING"), "");
  EXPECT_EQ(qs::elec::projectOption(nullptr, "NAME"), "");
  GlobalRecord detached;
  EXPECT_EQ(qs::elec::projectOption(&detached, "NAME"), "");

  EXPECT_EQ(qs::elec::projectOptionNumber(&shared, "SCALE"), 2.5);
  EXPECT_EQ(qs::elec::projectOptionNumber(&shared, "PHOTO-IS_METRIC"), 0.0);
  EXPECT_EQ(qs::elec::projectOptionNumber(&shared, "NAME"), 7.0);
  EXPECT_EQ(qs::elec::projectOptionNumber(&shared, "MISSING"), 0.0);
  EXPECT_EQ(qs::elec::projectOptionNumber(nullptr, "SCALE"), 0.0);
}

}  // namespace
