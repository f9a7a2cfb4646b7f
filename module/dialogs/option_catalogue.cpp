// The project option catalogue: every option the options dialog shows, in
// display order, with its caption, kind and choices.
#include <string>

#include "dialogs/options_dialog.h"

namespace qs::elec {

namespace {

using Choices = std::vector<std::pair<std::string, std::string>>;

Choices plain(std::initializer_list<const char*> texts) {
  Choices out;
  for (const char* t : texts) out.emplace_back(t, "");
  return out;
}

struct Builder {
  std::vector<OptionDef> defs;
  int level = 2;  // option rows go at 2, or 3 under a sub-heading

  void category(const char* caption) {
    defs.push_back({"", caption, OptionKind::Category, 1, {}, {}, {}});
    level = 2;
  }
  void heading(const char* caption) {
    defs.push_back({"", caption, OptionKind::SubHeading, 2, {}, {}, {}});
    level = 3;
  }
  void endHeading() { level = 2; }
  void add(const std::string& key, const std::string& caption, OptionKind kind = OptionKind::Text,
           Choices choices = {}, std::string table = {}, std::string browse = {}) {
    defs.push_back({key, caption, kind, level, std::move(choices), std::move(table), std::move(browse)});
  }
  void yesNo(const std::string& key, const std::string& caption) { add(key, caption, OptionKind::YesNo); }
  void number(const std::string& key, const std::string& caption) { add(key, caption, OptionKind::Number); }
  void distance(const std::string& key, const std::string& caption) { add(key, caption, OptionKind::Distance); }
  void choice(const std::string& key, const std::string& caption, Choices c) {
    add(key, caption, OptionKind::Choice, std::move(c));
  }
  void block(const std::string& key, const std::string& caption) { add(key, caption, OptionKind::Block); }
};

// Panel types in the order the block defaults are listed.
const std::pair<int, const char*> kPanelTypes[] = {
    {0, "Panel"},     {9, "Switchboard"},        {1, "Transformer"},          {2, "Wireway"},
    {3, "Bus gutter"}, {4, "Breaker"},           {5, "UPS"},                  {8, "Motor control center"},
    {12, "Meter center"}, {7, "Generator"},      {6, "Transfer switch"},      {10, "Low voltage panel"},
    {11, "Recurring panel"},
};

Choices loadCalcChoices() {
  return {
      {"General Commercial or Dwelling Unit, Section III         NEC 220.40", "1"},
      {"--------Optional Commercial--------", ""},
      {"New Restaurant, All Electric                                             NEC 220.88", "4"},
      {"New Restaurant, Not All Electric                                      NEC 220.88", "5"},
      {"School                                                                                 NEC 220.86", "6"},
      {"--------Optional Residential--------", ""},
      {"Dwelling Unit                                                                      NEC 220.82", "9"},
      {"Existing Dwelling Unit                                                       NEC 220.83", "10"},
      {"Multifamily Dwelling (Single units use Section III)       NEC 220.84 & 85 (NEC 220.40)", "11"},
      {"Multifamily Dwelling (Single units use Section IV)       NEC 220.84 & 85 (NEC 220.82)", "16"},
      {"Multifamily Dwelling (Single units use Existing)           NEC 220.84 & 85 (NEC 220.83)", "17"},
      {"Marina                                                                                 NEC 555.12", "12"},
      {"Marina with Sub-Meters                                                   NEC Table 555.12 Note 2", "13"},
      {"Mobile Home Park                                                            NEC 550.31", "14"},
      {"RV Park                                                                                NEC 551.73", "15"},
      {"--------Other Calculations--------", ""},
      {"None (Dynamic footer will be blank)", "18"},
  };
}

Choices hrLoopChoices() {
  return {
      {"1 -- Yes, remove circuit callout, include all callouts on combined homeruns", "YES"},
      {"2 -- Yes, remove circuit callout, remove callouts with all circuits on combined homeruns", "YESCOMBINED"},
      {"3 -- Yes, include panel in circuit callout (P-1), remove callouts from switches", "YESINCLUDE"},
      {"4 -- Yes, remove panel from circuit callout (1), remove callouts from switches", "YESREMOVE"},
      {"5 -- No, include panel in circuit callout (P-1), remove callouts from switches", "NOINCLUDE"},
      {"6 -- No, remove panel from circuit callout (1), remove callouts from switches", "NOREMOVE"},
      {"7 -- Yes, include panel in circuit callout (P-1), include callouts on switches", "YESINCLUDESWITCH"},
      {"8 -- Yes, remove panel from circuit callout (1), include callouts on switches", "YESREMOVESWITCH"},
      {"9 -- No, include panel in circuit callout (P-1), include callouts on switches", "NOINCLUDESWITCH"},
      {"10 -- No, remove panel from circuit callout (1), include callouts on switches", "NOREMOVESWITCH"},
  };
}

void photometrics(Builder& b, const std::string& e) {
  b.yesNo(" levels", "Show illuminance");
  b.yesNo("PI-CONTOUR" + e, "Show contours");
  b.add("PHOTOACCURACY" + e, "Decimal places on drawing");
  b.add("PHOTOACCURACYSCH" + e, "Decimal places in schedule");
  b.choice("REFLECTION" + e, "Reflections", {{"No reflection", "refNONE"}, {"Single reflection", "refSINGLE"}});
  b.yesNo("PHOTO-LARGE-CALC-WARNING" + e, "Warn if calculation time will be long");
  b.choice("PHOTO_BASEUNIT" + e, "Distance unit",
           {{"Foot", "FOOT"}, {"Millimeter", "MILLIMETER"}, {"Centimeter", "CENTIMETER"}, {"Meter", "METER"},
            {"Inch", "INCH"}});
  b.choice("PHOTO_ILLUMINATION_UNIT" + e, "Illuminance unit", {{"Foot-candle", "FOOT-CANDLE"}, {"Lux", "LUX"}});
}

void calculationAreas(Builder& b, const std::string& e) {
  b.distance("PI-SPACING" + e, "Default grid spacing (ft-in)");
  b.distance("PI-VERT-SPACING" + e, "Default vertical grid spacing (ft-in)");
  b.distance("PI-VERT-DISPLAY-SPACING" + e, "Default vertical display spacing (ft-in)");
}

void contours(Builder& b, const std::string& e) {
  for (int i = 1; i <= 10; ++i) {
    b.add("PI-CONTOUR" + e + std::to_string(i), "Contour " + std::to_string(i) + " illuminance (fc)");
  }
  for (int i = 1; i <= 10; ++i) {
    b.add("PI-CONTOURCOLOR" + e + std::to_string(i), "Contour " + std::to_string(i) + " layer or color",
          OptionKind::Color);
  }
}

std::vector<OptionDef> build() {
  Builder b;
  b.category("Distribution Equipment");
  b.add("LOAD CALC METHOD", "Default load calculation method", OptionKind::Choice, loadCalcChoices());
  b.choice("LIGHTING CIRCUIT VALUE", "Default general lighting circuit value", {{"No", "1"}, {"Yes", "2"}});
  b.add("panel-defaultAIC", "Default distribution equipment AIC");
  b.yesNo("fault-highlightAIC", "Fault Schedule: Highlight AIC ratings that are too low");
  b.choice("voltageDrop-bHighlightVoltageDrop", "Voltage Drop Schedule: Highlight voltage drops",
           plain({"Yes, Feeder or Branch Circuit > 3%, Total > 5%", "Yes, Feeder > 2%, Branch Circuit > 3%", "No"}));
  b.choice("voltageDrop-showCircuits", "Voltage Drop Schedule: Circuits to display",
           plain({"None", "All", "All with load", "All with voltage drop > 0", "All with homerun drawn", "Too high"}));
  b.yesNo("voltageDrop-bBranchCircuitWarning",
          "Voltage Drop Schedule: Warn if branch circuit voltage drop cannot be calculated");
  b.choice("XFMR_VD", "Voltage drop and transformers",
           {{"Ignore transformers", "IGNORE"},
            {"Reset voltage drop at transformers", "RESET"},
            {"Include transformers in voltage drop", "INCLUDE"}});
  b.yesNo("VD80", "Calculate voltage drop based upon 80% of panel capacity");
  b.choice("panSch-units", "Panel schedule load display units", plain({"kVA", "VA", "Amps"}));
  b.yesNo("PANSCH_DECIMAL_FIXED", "Show fixed number of decimals in panel schedules");
  b.add("PANSCH_DECIMAL_COUNT", "Number of decimals to display in panel schedule", OptionKind::Integer);
  b.choice("FEEDER LENGTH METHOD", "Feeder length calculation method", plain({"Right Angles", "Straight Line"}));
  b.choice("CIRCUIT LENGTH METHOD", "Circuit length calculation method", plain({"Right Angles", "Straight Line"}));
  b.number("BUILDING ANGLE", "Building angle");
  b.distance("FEEDER_EXTRALENGTH", "Feeder make-up (ft-in)");
  b.distance("FEEDER_IGNORELENGTH", "Ignore make-up on feeders shorter than this (ft-in)");
  b.choice("OLD-PANEL-ELEVATION", "Elevation input",
           {{"Relative to alignment point area (easier)", "AREA"},
            {"Relative to ground (necessary for automatic riser generation before distribution equipment is "
             "inserted on plans)",
             "GROUND"}});
  b.yesNo("bAlertOverloadPanel", "Warn if distribution equipment is overloaded");
  b.number("dOverloadPanelThreshold", "Distribution equipment overloaded threshold (% of panel capacity)");

  b.category("Units");
  b.yesNo("PHOTO-IS_METRIC", "Project is metric");

  b.category("One-Line Diagram");
  b.choice("OLD-ORDER", "Distribution equipment sort order",
           plain({"Breaker size", "Circuit number", "Distance", "Equipment name"}));
  b.yesNo("OLD-SHOWLUGS", "Display lugs on panels with main breakers");
  b.yesNo("OLD-FEEDER-IDINLINE", "Insert feeder IDs inside feeder lines");
  b.yesNo("FEEDERSCH-SHOWEQU", "Include equipment feeders in feeder schedule");
  b.yesNo("OLD-VERTICALMAINBREAKER", "Include vertical main breaker on horizontal panels");
  b.yesNo("OLD-FEEDER-TEXTINLINE", "Insert labels inside feeder lines");
  b.number("OLD-FEEDER-OFFSET", "Feeder offset multiplier");
  b.number("OLD-RISER-MULTIPLIER", "Riser height multiplier");
  b.number("OLD-PANEL-HEIGHT", "Default panel box height");
  b.number("OLD-PANEL-WIDTH", "Default panel box width");
  b.choice("OLD-FEDFROM", "Default fed from (in automatic riser)", {{"Top", "1"}, {"Bottom", "2"}});
  b.choice("OLD-FEEDER-CONTYPE", "Default feeder connection layout",
           plain({"Connect feeders like a one-line", "Connect feeders like a riser"}));
  b.choice("OLD-FEEDER-RISER-NOBUS", "Feeder connection location in riser to panels with no bus",
           plain({"Side", "Top and bottom"}));
  b.add("OLD-LABEL-MLO", "\"Main Lugs Only\" label");
  b.add("circuit-defaultLayerSystem", "Default feeder layer system", OptionKind::TableChoice, {}, "tblLayerSystem");
  const char* headings[] = {"Default riser blocks", "Default one-line blocks (multiple downstream panels)",
                            "Default one-line blocks (one downstream panel)"};
  const char* prefixes[] = {"OLD-BLOCK-RISER:", "OLD-BLOCK-ONELINE:", "OLD-BLOCK-ONELINE-0:"};
  for (int h = 0; h < 3; ++h) {
    b.heading(headings[h]);
    for (const auto& [type, caption] : kPanelTypes) {
      b.add(prefixes[h] + std::to_string(type), caption, OptionKind::TableChoice, {}, "tblDwgOneLinePanel");
    }
    b.endHeading();
  }
  b.add("OLD-BLOCK-EQU", "Default equipment connection block", OptionKind::TableChoice, {}, "tblDwgOneLineWire");
  b.add("OLD-BLOCK-EQUDISC", "Default equipment disconnect block", OptionKind::TableChoice, {}, "tblDwgOneLineWire");
  b.add("OLD-BLOCK-DEFAULT-OCP", "Default circuit OCP block", OptionKind::TableChoice, {}, "tblDwgOneLineWire");
  b.add("OLD-BLOCK-MAIN-BREAKER", "Main breaker block", OptionKind::TableChoice, {}, "tblDwgOneLineWire");
  b.add("OLD-BLOCK-MAIN-FUSEDSWITCH", "Main fused switch block", OptionKind::TableChoice, {}, "tblDwgOneLineWire");
  b.add("OLD-BLOCK-MAIN-NONFUSEDSWITCH", "Main non-fused switch block", OptionKind::TableChoice, {},
        "tblDwgOneLineWire");
  b.block("OLD-BLOCK-STANDARD LUGS", "Standard lugs block");
  b.block("OLD-BLOCK-DOUBLE LUGS", "Double lugs block");
  b.block("OLD-BLOCK-FEEDTHROUGH LUGS TOP", "Feedthrough lugs top block");
  b.block("OLD-BLOCK-FEEDTHROUGH LUGS BOTTOM", "Feedthrough lugs bottom block");
  b.block("OLD-BLOCK-WIRE BREAK", "Wire break block");
  b.choice("OLD-FEEDERID-FORMAT", "Feeder ID format", plain({"Short", "Long", "Size + letter", "Sequential"}));
  b.yesNo("OLD-FEEDERID-AUTO", "Automatically create feeder IDs");
  b.yesNo("OLD-FEEDERID-MASTER", "Copy feeder IDs to master schedule when created");
  b.yesNo("OLD-FEEDERID-TRANSFER", "Transfer feeder IDs from master schedule if possible");

  b.category("Circuits, Load Types, and Wire Sizes");
  b.distance("CIRCUIT_EXTRALENGTH", "Branch circuit make-up (ft-in)");
  b.yesNo("circuit-makeup-eachdevice", "Add branch circuit make-up for each device");
  b.choice("UNUSED CIRCUIT DESC", "Unused circuit description",
           plain({"Space with breaker size listed", "Space with no breaker listed", "Spare with breaker size listed",
                  "Spare with no breaker listed", "Dash with no breaker listed"}));
  b.add("circuit-defaultLayerSystem", "Default circuit layer system", OptionKind::TableChoice, {}, "tblLayerSystem");
  b.number("REC-CIRCNTLIMIT", "Receptacle circuit count limit");
  b.number("CIRAMPSLIMIT", "Circuit amp limit");
  b.choice("ROOM_NAMES", "Include room names in circuit descriptions",
           {{"Yes, include \"Room\" in description", "YES"},
            {"Yes, do not include \"Room\" in description", "YESEXCLUDE"},
            {"No", "NO"}});
  b.yesNo("SIZEBREAKER100", "Size breakers to 100% of noncontinuous load");
  for (int i = 1; i <= 2; ++i) {
    const std::string n = std::to_string(i);
    b.heading(i == 1 ? "Custom load type 1" : "Custom load type 2");
    b.add("LOAD_TYPE_" + n, "Name");
    b.choice("LOAD_METHOD_" + n, "Calculation method",
             plain({"Fixed demand factor", "Variable demand factor", "Variable calculated load"}));
    b.number("LOAD_FACTOR_" + n, "Demand factor");
    b.add("CUSTOM_TYPE_" + n, "Load type");
    b.endHeading();
  }
  b.add("WIRE SIZING OPTION", "Wire sizing option", OptionKind::TableChoice, {}, "tblWireSizingOption");
  b.number("UPSIZE_LENGTH", "Upsize #12 to #10 wire length (ft)");
  b.yesNo("UPSIZE_DISPLAY", "Show #10 on homerun when wires upsized");
  b.yesNo("circuit-displayNeutral", "Display neutral wire count separately from phase wire count");
  b.choice("ConduitLocation", "Conduit location", plain({"End of wire callout", "Start of wire callout"}));
  b.yesNo("serviceGround", "Size utility and transformer grounds as service grounds (NEC 250.102)");

  b.category("Light Fixtures");
  b.yesNo("AUTOLFCALL", "Insert callout as part of each light fixture");
  b.block("LF CALLOUT GRAPHIC LONG LAMPS", "LF callout block (long lamp label)");
  b.block("LF CALLOUT GRAPHIC SHORT LAMPS", "LF callout block (short lamp label)");
  b.number("LF CALLOUT GRAPHIC SHORT WIDTH", "LF callout short label width");
  b.add("LFCALL", "Insert callout after each light fixture");
  b.block("LTGGROUP BLOCK 1", "Lighting group block (1-9)");
  b.block("LTGGROUP BLOCK 10", "Lighting group block (10+)");
  b.block("LTGGROUP BLOCK EXEMPT", "Exempt lighting group block");
  b.choice("photo-overlay", "Display light fixture overlay", plain({"Always", "During insertion", "Never"}));

  b.category("Receptacles");
  b.add("REC-EP", "Explosion-proof");
  b.add("REC-WP", "Weatherproof");
  b.add("REC-GFCI", "GFCI");
  b.add("REC-GND", "Ground");
  b.add("REC-IG", "Isolated ground");

  b.category("Equipment");
  b.add("EQUIPCALL", "Equipment callout", OptionKind::Block,
        {{"Display callout, kVA, and HP", "YES"},
         {"Display callout, amps, and HP", "AMPS"},
         {"Display callout and amps only", "AMPSONLY"},
         {"Display callout only", "NO"},
         {"No callout", "<NONE>"}},
        {}, "Select custom block. . .");
  b.yesNo("EQU-CALLOUT-INCLUDEID", "Callouts include IDs");

  b.category("Switches");
  b.choice("SWITCH-SUBSCRIPTROTATION", "Switch rotation",
           {{"Subscript: Rotate to match switch angle / Schedule Symbol: Rotate to 90 degrees", "SWITCHANGLE"},
            {"Subscript: Rotate to match switch angle + 90 degrees / Schedule Symbol: Rotate to 0 degrees",
             "SWITCH90+"},
            {"Subscript: Rotate to match switch angle - 90 degrees / Schedule Symbol: Rotate to -90 degrees",
             "SWITCH90-"},
            {"Subscript: Rotate to 0 / Schedule Symbol: Rotate to 90 degrees", "NOANGLE"}});
  b.yesNo("switch-allowUpsideDownSubscript", "Allow upside down switch subscripts");
  b.yesNo("switch-provideNeutral", "Provide neutral wire to switches (2011 NEC 404.2(C))");

  b.category("Homeruns and Loops");
  b.choice("HOTNEUTRALFIRST", "Hot or neutral first", plain({"Neutral", "Hot"}));
  b.choice("GroundLocation", "Ground location", plain({"Back", "Front"}));
  b.choice("HR_LOOPS", "Draw loops", hrLoopChoices());
  b.yesNo("AUTOLOOPING-LTG", "Loop to same circuit first on combined homeruns (light fixtures)");
  b.yesNo("AUTOLOOPING-OTHER", "Loop to same circuit first on combined homeruns (other devices)");
  b.choice("HR-CALLOUTANDTICK", "Homerun wire callouts and tick marks",
           plain({"Tick marks for all homeruns", "Tick marks for #12, wire callouts if > #12",
                  "Tick marks for #12, tick marks and wire callouts if > #12",
                  "Tick marks for #12 1-pole, wire callouts for all others", "Wire callouts for all homeruns",
                  "No wire callouts or tick marks", "Nothing for #12, wire callouts if > #12"}));
  b.yesNo("LOOPS-SHOWTICKS", "Display tick marks on loops");
  b.yesNo("MULTI ARROWHEADS", "Multiple arrowheads on combined homeruns");
  b.yesNo("SHARED NEUTRALS", "Share neutrals on combined homeruns");
  b.block("BLOCK_CIRBREAK", "Circuit break block");
  b.block("hr-arrowBlock", "Homerun arrow block");
  b.number("hr-arrowLength", "Homerun arrow length");

  b.category("Tick Mark Blocks");
  const std::pair<const char*, const char*> ticks[] = {{"HOT", "Hot"},
                                                       {"SWITCH", "Switch leg"},
                                                       {"TRAVEL", "Traveler"},
                                                       {"NEUTRAL", "Neutral"},
                                                       {"GROUND", "Ground"},
                                                       {"ISOGROUND", "Isolated ground"}};
  for (const auto& [type, name] : ticks) {
    b.block(std::string("tblDwgTickMark-sBlockName:") + type, std::string(name) + " block");
    b.number(std::string("tblDwgTickMark-dExtraSpacing:") + type, std::string(name) + " spacing");
  }
  b.number("tblDwgTickMark-dExtraSpacing:SPACE", "Space spacing");

  b.category("Device Elevation Labels");
  b.block("DEVICE ELEVLABEL BLOCK", "Block");
  b.add("DEVICE ELEVLABEL LABEL", "Label");
  b.category("Light Fixture Elevation Labels");
  b.block("DEVICE ELEVLABEL BLOCK", "Block");
  b.add("DEVICE ELEVLABEL LABEL", "Label");

  b.category("Conduit and Cable Tray Elevation Labels");
  b.block("ELEVLABEL LEADER BLOCK", "Leader graphic");
  b.choice("ELEVLABEL LEADER LOCATION", "Leader location", plain({"Center", "Edge"}));
  b.block("ELEVLABEL TOP BLOCK", "Top block");
  b.block("ELEVLABEL BOTTOM BLOCK", "Bottom block");
  b.block("ELEVLABEL BOTH BLOCK", "Both block");
  b.block("ELEVLABEL CENTERLINE BLOCK", "Centerline block");
  b.add("ELEVLABEL TOP LABEL", "Top label");
  b.add("ELEVLABEL BOTTOM LABEL", "Bottom label");
  b.add("ELEVLABEL CENTERLINE LABEL", "Centerline label");

  b.category("3D Drafting");
  b.yesNo("INSERT3D", "Insert 3D blocks on drawing");
  b.add("3DApproximation", "3D circle approximation", OptionKind::Integer);
  b.yesNo("DrawHangers2D", "Draw hangers in 2D");
  b.yesNo("DrawHangers3D", "Draw hangers in 3D");
  b.yesNo("showBackground", "Show background below conduit and cable tray");

  b.category("Schedules");
  b.choice("scheduleTitleJustification", "Schedule title justification", plain({"Left", "Center"}));
  b.choice("scheduleColumnJustification", "Schedule column label justification", plain({"Left", "Center"}));
  b.add("scheduleTitleContinued", "Schedule title continued label");

  b.category("Selective Coordination Graph");
  b.add("SCG-TITLE", "Selective coordination graph title");

  b.category("General Point-by-Point Photometrics");
  b.heading("Calculations");
  photometrics(b, "");
  b.endHeading();
  b.heading("Calculation Areas");
  calculationAreas(b, "");
  b.endHeading();
  b.heading("Contours");
  contours(b, "");
  b.endHeading();

  b.category("Egress Point-by-Point Photometrics");
  photometrics(b, "-E");
  calculationAreas(b, "-E");
  contours(b, "-E");

  b.category("Print Panel Schedules to HTML");
  b.number("PANELHTML-MAXWIDTH", "Max width (in) (default is 0)");
  b.number("PANELHTML-MAXHEIGHT", "Max height (in) (default is 0)");
  const std::pair<const char*, const char*> html[] = {
      {"PANELHTML-SHOWNAME", "Show panel name"},
      {"PANELHTML-SHOWVOLTAGE", "Show panel voltage"},
      {"PANELHTML-SHOWCONTRACTOR", "Show contractor"},
      {"PANELHTML-CONTRACTOR", nullptr},
      {"PANELHTML-SHOWPHONENUMBER", "Show phone number"},
      {"PANELHTML-PHONENUMBER", nullptr},
      {"PANELHTML-SHOWMODELNUMBER", "Show model"},
      {"PANELHTML-SHOWFEDFROM", "Show fed from"},
      {"PANELHTML-SHOWBUSAMPS", "Show bus amps"},
      {"PANELHTML-SHOWMAINBREAKER", "Show main breaker size"},
      {"PANELHTML-SHOWMOUNTING", "Show mounting"},
      {"PANELHTML-SHOWCIRNUM", "Show circuit number"},
      {"PANELHTML-SHOWCIRBREAKER", "Show breaker size"},
      {"PANELHTML-SHOWCIRKVA", "Show load (kVA)"},
      {"PANELHTML-SHOWCIRVA", "Show load (VA)"},
      {"PANELHTML-SHOWCIRA", "Show load (amps)"},
      {"PANELHTML-SHOWCIRDESC", "Show description"},
      {"PANELHTML-REMOVEUNUSEDBREAKERS", "Remove breaker size from unused breakers"},
      {"PANELHTML-REMOVEUNUSEDDESC", "Remove circuit load and description from unused breakers"},
  };
  for (const auto& [key, caption] : html) {
    if (caption == nullptr) {
      b.add(key, std::string(key) == "PANELHTML-CONTRACTOR" ? "Contractor" : "Phone number");
    } else {
      b.yesNo(key, caption);
    }
  }

  b.category("Leaders");
  b.add("LEADER ARROW", "Leader arrow block", OptionKind::Block,
        plain({"_CLOSEDFILLED", "_DOT", "_DOTSMALL", "_DOTBLANK", "_ORIGIN", "_ORIGIN2", "_OPEN", "_OPEN90", "_OPEN30",
               "_CLOSED", "_SMALL", "_NONE", "_OBLIQUE", "_BOXFILLED", "_BOXBLANK", "_CLOSEDBLANK", "_DATUMFILLED",
               "_DATUMBLANK", "_INTEGRAL", "_ARCHTICK"}));
  b.number("ArrowheadSize", "Leader arrow length");
  return b.defs;
}

}  // namespace

const std::vector<OptionDef>& optionCatalogue() {
  static const std::vector<OptionDef> catalogue = build();
  return catalogue;
}

}  // namespace qs::elec
