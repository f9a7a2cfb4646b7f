// The field catalogue of one-line labels: which database values a label of
// each kind of owner may show, in the order the dialogs offer them.
#include <array>
#include <cctype>
#include <iterator>
#include <map>
#include <string>

#include "oneline/oneline_label.h"

namespace qs::elec {

namespace {

// panel type 0: Panel
const LabelFieldDef kPanelType0[] = {
    {"Description", "sDescription"},
    {"Volts", "VOLTS"},
    {"Volts Only", "VOLTS_2"},
    {"Bus Amps", "iBusAmps"},
    {"Main Disconnect Type", "iSubType"},
    {"Main Trip Amps", "ixBreakerMain"},
    {"Main Trip Amps (MLO)", "ixBreakerMain.mlo"},
    {"Main Trip Amps and Poles", "ixBreakerMain_iBreakerPoles"},
    {"Main Trip Poles", "iBreakerPoles"},
    {"Main Frame Amps", "iBreakerMainFrame"},
    {"Mounting", "MOUNTG"},
    {"Neutral", "sNeutral"},
    {"Lugs", "LUGS"},
    {"Number of Poles", "iPoles"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"AIC Specification", "AIC"},
    {"Fed From", "fed_from1"},
    {"Feeder Length", "SEC_LENGTH1"},
    {"Feeder Size", "sFdrWireDescription1"},
    {"Wire Size", "panelWireSize1"},
    {"Ground Size", "panelGroundSize1"},
    {"Location", "sLocation"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// panel type 1: Transformer
const LabelFieldDef kPanelType1[] = {
    {"Description", "sDescription"},
    {"KVA", "dXFMRKva"},
    {"Primary Volts", "sPrimaryVolts"},
    {"Secondary Volts", "VOLTS"},
    {"Primary Volts Only", "VOLTS_1"},
    {"Secondary Volts Only", "VOLTS_2"},
    {"Number of Lugs", "iTaps"},
    {"Fed From", "fed_from1"},
    {"Transformer Primary Length", "SEC_LENGTH1"},
    {"Fault @ Transformer Primary (A)", "FAULT_XP"},
    {"Fault @ Transformer Primary (kA)", "FAULT_XP_KA"},
    {"Fault @ Transformer Secondary (A)", "FAULT_PN"},
    {"Fault @ Transformer Secondary (kA)", "FAULT_PN_KA"},
    {"Impedance", "xfmr_z"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"AIC Specification", "AIC"},
    {"Feeder Size", "sFdrWireDescription1"},
    {"Wire Size", "panelWireSize1"},
    {"Ground Size", "panelGroundSize1"},
    {"Location", "sLocation"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// panel type 2: Wireway
const LabelFieldDef kPanelType2[] = {
    {"Description", "sDescription"},
    {"Volts", "VOLTS"},
    {"Volts Only", "VOLTS_2"},
    {"Mounting", "MOUNTG"},
    {"Number of Taps", "iTaps"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"AIC Specification", "AIC"},
    {"Fed From", "fed_from1"},
    {"Feeder Length", "SEC_LENGTH1"},
    {"Feeder Size", "sFdrWireDescription1"},
    {"Wire Size", "panelWireSize1"},
    {"Ground Size", "panelGroundSize1"},
    {"Location", "sLocation"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// panel type 3: Bus Gutter
const LabelFieldDef kPanelType3[] = {
    {"Description", "sDescription"},
    {"Volts", "VOLTS"},
    {"Volts Only", "VOLTS_2"},
    {"Mounting", "MOUNTG"},
    {"Bus Amps", "iBusAmps"},
    {"Number of Taps", "iTaps"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"AIC Specification", "AIC"},
    {"Fed From", "fed_from1"},
    {"Feeder Length", "SEC_LENGTH1"},
    {"Feeder Size", "sFdrWireDescription1"},
    {"Wire Size", "panelWireSize1"},
    {"Ground Size", "panelGroundSize1"},
    {"Location", "sLocation"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// panel type 4: Breaker, Disconnect or Fused Disconnect
const LabelFieldDef kPanelType4[] = {
    {"Description", "sDescription"},
    {"Volts", "VOLTS"},
    {"Volts Only", "VOLTS_2"},
    {"Frame Size", "iOtherBusAmps"},
    {"Breaker Trip / Fuse Rating", "iBusAmps"},
    {"Enclosure", "MOUNTG"},
    {"Lugs", "LUGS"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"AIC Specification", "AIC"},
    {"Fed From", "fed_from1"},
    {"Feeder Length", "SEC_LENGTH1"},
    {"Feeder Size", "sFdrWireDescription1"},
    {"Wire Size", "panelWireSize1"},
    {"Ground Size", "panelGroundSize1"},
    {"Location", "sLocation"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// panel type 5: UPS
const LabelFieldDef kPanelType5[] = {
    {"Description", "sDescription"},
    {"Primary Volts", "sPrimaryVolts"},
    {"Secondary Volts", "VOLTS"},
    {"Primary Volts Only", "VOLTS_1"},
    {"Secondary Volts Only", "VOLTS_2"},
    {"Location", "sLocation"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"Input KVA", "dInputKVA"},
    {"Efficiency", "dEfficiency"},
    {"Output KVA", "dKVA"},
    {"Output KW", "dKW"},
    {"Power Factor", "dPowerFactor"},
    {"Normal Fed From", "fed_from1"},
    {"Normal Feeder Length", "SEC_LENGTH1"},
    {"Normal Feeder Size", "sFdrWireDescription1"},
    {"Normal Wire Size", "panelWireSize1"},
    {"Bypass Fed From", "fed_from2"},
    {"Normal Ground Size", "panelGroundSize1"},
    {"Bypass Feeder Length", "SEC_LENGTH2"},
    {"Bypass Feeder Size", "sFdrWireDescription2"},
    {"Bypass Wire Size", "panelWireSize2"},
    {"Bypass Ground Size", "panelGroundSize2"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// panel type 6: Transfer Switch
const LabelFieldDef kPanelType6[] = {
    {"Description", "sDescription"},
    {"Volts", "VOLTS"},
    {"Volts Only", "VOLTS_2"},
    {"Location", "sLocation"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"TS Amps", "iBusAmps"},
    {"Mounting", "MOUNTG"},
    {"Neutral", "sNeutral"},
    {"Lugs", "LUGS"},
    {"AIC Specification", "AIC"},
    {"Fed From", "fed_from1"},
    {"Feeder Length", "SEC_LENGTH1"},
    {"Feeder Size", "sFdrWireDescription1"},
    {"Wire Size", "panelWireSize1"},
    {"Ground Size", "panelGroundSize1"},
    {"Emergency Fed From", "fed_from2"},
    {"Emergency Feeder Length", "SEC_LENGTH2"},
    {"Emergency Feeder Size", "sFdrWireDescription2"},
    {"Emergency Wire Size", "panelWireSize2"},
    {"Emergency Ground Size", "panelGroundSize2"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// panel type 7: Generator
const LabelFieldDef kPanelType7[] = {
    {"Description", "sDescription"},
    {"Volts", "VOLTS"},
    {"Volts Only", "VOLTS_2"},
    {"Number of Breakers", "iTaps"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"KW", "dKW"},
    {"KVA", "dKVA"},
    {"Power Factor", "dPowerFactor"},
    {"Location", "sLocation"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// panel type 8: Motor Control Center
const LabelFieldDef kPanelType8[] = {
    {"Description", "sDescription"},
    {"Volts", "VOLTS"},
    {"Volts Only", "VOLTS_2"},
    {"Location", "sLocation"},
    {"Number of Starters", "iTaps"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"Bus Amps", "iBusAmps"},
    {"Main Disconnect Type", "iSubType"},
    {"Main Trip Amps", "ixBreakerMain"},
    {"Main Trip Amps (MLO)", "ixBreakerMain.mlo"},
    {"Main Trip Amps and Poles", "ixBreakerMain_iBreakerPoles"},
    {"Main Trip Poles", "iBreakerPoles"},
    {"Main Frame Amps", "iBreakerMainFrame"},
    {"Mounting", "MOUNTG"},
    {"Neutral", "sNeutral"},
    {"Lugs", "LUGS"},
    {"AIC Specification", "AIC"},
    {"Fed From", "fed_from1"},
    {"Feeder Length", "SEC_LENGTH1"},
    {"Feeder Size", "sFdrWireDescription1"},
    {"Wire Size", "panelWireSize1"},
    {"Ground Size", "panelGroundSize1"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// panel type 9: Switchboard
const LabelFieldDef kPanelType9[] = {
    {"Description", "sDescription"},
    {"Volts", "VOLTS"},
    {"Volts Only", "VOLTS_2"},
    {"Bus Amps", "iBusAmps"},
    {"Main Disconnect Type", "iSubType"},
    {"Main Trip Amps", "ixBreakerMain"},
    {"Main Trip Amps (MLO)", "ixBreakerMain.mlo"},
    {"Main Trip Amps and Poles", "ixBreakerMain_iBreakerPoles"},
    {"Main Trip Poles", "iBreakerPoles"},
    {"Main Frame Amps", "iBreakerMainFrame"},
    {"Mounting", "MOUNTG"},
    {"Neutral", "sNeutral"},
    {"Lugs", "LUGS"},
    {"Number of Positions", "iTaps"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"AIC Specification", "AIC"},
    {"Fed From", "fed_from1"},
    {"Feeder Length", "SEC_LENGTH1"},
    {"Feeder Size", "sFdrWireDescription1"},
    {"Wire Size", "panelWireSize1"},
    {"Ground Size", "panelGroundSize1"},
    {"Location", "sLocation"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// panel type 11: Recurring Panel Template (panel instance)
const LabelFieldDef kPanelType11[] = {
    {"Instance Description", "sDescription"},
    {"Template Description", "tblPanel.sDescription"},
    {"Volts", "VOLTS"},
    {"Volts Only", "VOLTS_2"},
    {"Bus Amps", "iBusAmps"},
    {"Main Disconnect Type", "iSubType"},
    {"Main Trip Amps", "ixBreakerMain"},
    {"Main Trip Amps (MLO)", "ixBreakerMain.mlo"},
    {"Main Trip Amps and Poles", "ixBreakerMain_iBreakerPoles"},
    {"Main Trip Poles", "iBreakerPoles"},
    {"Main Frame Amps", "iBreakerMainFrame"},
    {"Mounting", "MOUNTG"},
    {"Neutral", "sNeutral"},
    {"Lugs", "LUGS"},
    {"Number of Poles", "iPoles"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"AIC Specification", "AIC"},
    {"Fed From", "tblRecPanelInstance.fed_from1"},
    {"Feeder Length", "dFeederLength"},
    {"Feeder Size", "sFdrWireDescription1"},
    {"Wire Size", "recPanelWireSize1"},
    {"Ground Size", "recPanelGroundSize1"},
    {"Location", "sLocation"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// panel type 12: Meter Center
const LabelFieldDef kPanelType12[] = {
    {"Description", "sDescription"},
    {"Volts", "VOLTS"},
    {"Volts Only", "VOLTS_2"},
    {"Bus Amps", "iBusAmps"},
    {"Main Disconnect Type", "iSubType"},
    {"Main Trip Amps", "ixBreakerMain"},
    {"Main Trip Amps (MLO)", "ixBreakerMain.mlo"},
    {"Main Trip Amps and Poles", "ixBreakerMain_iBreakerPoles"},
    {"Main Trip Poles", "iBreakerPoles"},
    {"Main Frame Amps", "iBreakerMainFrame"},
    {"Mounting", "MOUNTG"},
    {"Neutral", "sNeutral"},
    {"Lugs", "LUGS"},
    {"Number of Poles", "iPoles"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "KVA_CON"},
    {"Calculated Load (kVA)", "KVA_CAL"},
    {"Connected Load (amps)", "CON_AMPS"},
    {"Calculated Load (amps)", "TOTAL_AMPS"},
    {"AIC Specification", "AIC"},
    {"Fed From", "fed_from1"},
    {"Feeder Length", "SEC_LENGTH1"},
    {"Feeder Size", "sFdrWireDescription1"},
    {"Wire Size", "panelWireSize1"},
    {"Ground Size", "panelGroundSize1"},
    {"Location", "sLocation"},
    {"Note 1", "NOTE1"},
    {"Note 2", "NOTE2"},
    {"Manufacturer", "sManufacturer"},
    {"NEMA Enclosure Type", "sNEMA"},
    {"Model", "sModel"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// equipment rows (tblEquL)
const LabelFieldDef kEquipment[] = {
    {"Callout", "EQU_CALLOUT"},
    {"Circuit", "ixCircuit1"},
    {"Volts", "V_P_W"},
    {"Load Description", "LOAD_DES"},
    {"Horsepower (Single Line)", "equipmentHP-Single"},
    {"Horsepower (Multi Line)", "equipmentHP-Multi"},
    {"Fault @ Device (A)", "FAULT_PN"},
    {"Fault @ Device (kA)", "FAULT_PN_KA"},
    {"Utility Fault @ Device (A)", "UTILITY_FAULT_PN"},
    {"Utility Fault @ Device (kA)", "UTILITY_FAULT_PN_KA"},
    {"Connected Load (kVA)", "connectedLoadKVA"},
    {"Calculated Load (kVA)", "calculatedLoadKVA"},
    {"Connected Load (amps)", "connectedLoad"},
    {"Calculated Load (amps)", "calculatedLoad"},
    {"Fed From", "tblEquL.fed_from1"},
    {"Branch Circuit Wire Callout", "equipmentWireCallout"},
    {"Branch Circuit Wire Size", "equipmentWireSize"},
    {"Branch Circuit Ground Size", "equipmentGroundSize"},
    {"Schedule Description", "sDescription"},
    {"Schedule Location", "sLocation"},
    {"Schedule Sheet", "sSheet"},
    {"Schedule Wire Callout", "sConduit"},
    {"Schedule Control Wiring", "sControlWiringBy"},
    {"Schedule Provided By", "sProvidedBy"},
    {"Schedule Installed By", "sInstalledBy"},
    {"Schedule Note 1", "sSchNote1"},
    {"Schedule Note 2", "sSchNote2"},
    {"Schedule Note 3", "sSchNote3"},
    {"NEMA Rating", "NEMA"},
    {"Fuse Size", "ixBreakerDiscFuse"},
    {"Fuse Type", "sDiscFuseType"},
    {"Disconnect Description", "sDiscDescription"},
    {"Disconnect Provided By", "sDiscProvidedBy"},
    {"Disconnect Installed By", "sDiscInstalledBy"},
    {"Disconnect Note 1", "sDiscSchNote1"},
    {"Disconnect Note 2", "sDiscSchNote2"},
    {"Disconnect Note 3", "sDiscSchNote3"},
    {"Starter Description", "sStarterDescription"},
    {"Thermal Overload", "dStarterThermalOverload"},
    {"NEMA Size", "sStarterNemaSize"},
    {"NEMA Enclosure", "sStarterNemaEnclosure"},
    {"Starter Provided By", "sStarterProvidedBy"},
    {"Starter Installed By", "sStarterInstalledBy"},
    {"Starter Note 1", "sStarterSchNote1"},
    {"Starter Note 2", "sStarterSchNote2"},
    {"Starter Note 3", "sStarterSchNote3"},
    {"Drawing Note 1", "D_NOTE"},
    {"Drawing Note 2", "R_NOTE"},
    {"Voltage Drop", "voltageDrop"},
    {"Extra One-Line Note 1", ""},
    {"Extra One-Line Note 2", "sDwgNote1"},
    {"Extra One-Line Note 3", "sDwgNote2"},
    {"Extra One-Line Note 4", "sDwgNote3"},
    {"Extra One-Line Note 5", "sDwgNote4"},
};

// arc-flash fields, inserted into every panel-kind list
const LabelFieldDef kArcFlash[] = {
    {"Electrode Configuration", "iArcElectrodeConfiguration"},
    {"Enclosure Width", "dArcEnclosureWidth"},
    {"Enclosure Height", "dArcEnclosureHeight"},
    {"Enclosure Depth", "dArcEnclosureDepth"},
    {"Enclosure Width (mm)", "dArcEnclosureWidth_mm"},
    {"Enclosure Height (mm)", "dArcEnclosureHeight_mm"},
    {"Enclosure Depth (mm)", "dArcEnclosureDepth_mm"},
    {"Gap Between Conductors", "dArcGap_in"},
    {"Gap Between Conductors (mm)", "dArcGap"},
    {"Working Distance", "dArcWorkingDist_in"},
    {"Working Distance (mm)", "dArcWorkingDist"},
    {"Bolted Fault Current (A)", "dBoltedFault"},
    {"Arcing Current, Maximum (A)", "dArcCurrent100"},
    {"Arcing Current, Reduced (A)", "dArcCurrent85"},
    {"Arcing Time, Maximum (seconds)", "dArcTime100"},
    {"Arcing Time, Reduced (seconds)", "dArcTime85"},
    {"Arcing Time Basis", "sArcTimeBasis"},
    {"Maximum Incident Energy (cal/cm²)", "dArcIncidentEnergy100_cal"},
    {"Maximum Incident Energy (J/cm²)", "dArcIncidentEnergy100"},
    {"Reduced Incident Energy (cal/cm²)", "dArcIncidentEnergy85_cal"},
    {"Reduced Incident Energy (J/cm²)", "dArcIncidentEnergy85"},
    {"Incident Energy (cal/cm²)", "dArcIncidentEnergyMax_cal"},
    {"Incident Energy (J/cm²)", "dArcIncidentEnergyMax"},
    {"Arc-Flash Boundary Distance", "dArcFPBDistance_in"},
    {"Arc-Flash Boundary Distance (mm)", "dArcFPBDistance"},
};

// feeders: the circuit list
const LabelFieldDef kFeeders[] = {
    {"Description", "ixCircuit"},
    {"Circuit Number", "circuitNumber"},
    {"Trip Size", "ixBreaker"},
    {"Trip Size and Poles", "breakerAndPoles"},
    {"Poles", "tblCircuit.iBreakerPoles"},
    {"Frame Size", "tblCircuit.iBreakerMainFrame"},
    {"Feeder", "HR_WIRES"},
    {"Feeder Length", "feederLength"},
    {"Wire Size", "circuitWireSize"},
    {"Ground Size", "circuitGroundSize"},
    {"Volts", "VOLTS_2"},
    {"Voltage Drop", "voltageDrop"},
    {"Total Voltage Drop", "voltageDropTotal"},
    {"This Feeder Voltage Drop", "voltageDropFeeder"},
    {"Extra Note 1", ""},
    {"Extra Note 2", "sDwgNote1"},
    {"Extra Note 3", "sDwgNote2"},
    {"Extra Note 4", "sDwgNote3"},
    {"Extra Note 5", "sDwgNote4"},
};

// the free notes used alone
const LabelFieldDef kExtraNotes[] = {
    {"Extra Note 1", ""},
    {"Extra Note 2", "sDwgNote1"},
    {"Extra Note 3", "sDwgNote2"},
    {"Extra Note 4", "sDwgNote3"},
    {"Extra Note 5", "sDwgNote4"},
};
struct Kind {
  int kind;
  const LabelFieldDef* begin;
  const LabelFieldDef* end;
  bool panel;
};

template <size_t N>
Kind kindOf(int kind, const LabelFieldDef (&list)[N], bool panel) {
  return {kind, list, list + N, panel};
}

std::vector<LabelFieldDef> build(const Kind& k) {
  std::vector<LabelFieldDef> out;
  for (const LabelFieldDef* f = k.begin; f != k.end; ++f) {
    out.push_back(*f);
    if (k.panel && std::string(f->key) == "voltageDropFeeder") {
      out.insert(out.end(), std::begin(kArcFlash), std::end(kArcFlash));
    }
  }
  return out;
}

const std::map<int, std::vector<LabelFieldDef>>& catalogue() {
  static const std::map<int, std::vector<LabelFieldDef>> all = [] {
    const Kind kinds[] = {
        kindOf(0, kPanelType0, true),   kindOf(1, kPanelType1, true),   kindOf(2, kPanelType2, true),
        kindOf(3, kPanelType3, true),   kindOf(4, kPanelType4, true),   kindOf(5, kPanelType5, true),
        kindOf(6, kPanelType6, true),   kindOf(7, kPanelType7, true),   kindOf(8, kPanelType8, true),
        kindOf(9, kPanelType9, true),   kindOf(11, kPanelType11, true), kindOf(12, kPanelType12, true),
        kindOf(kLabelKindEquipment, kEquipment, false), kindOf(kLabelKindFeeder, kFeeders, false),
    };
    std::map<int, std::vector<LabelFieldDef>> out;
    for (const Kind& k : kinds) out[k.kind] = build(k);
    return out;
  }();
  return all;
}

}  // namespace

const std::vector<LabelFieldDef>& labelCatalogue(int kind) {
  static const std::vector<LabelFieldDef> none;
  const auto& all = catalogue();
  const auto it = all.find(kind);
  return it == all.end() ? none : it->second;
}

const std::vector<LabelFieldDef>& extraNoteFields() {
  static const std::vector<LabelFieldDef> notes(std::begin(kExtraNotes), std::end(kExtraNotes));
  return notes;
}

std::string labelFieldName(int kind, const std::string& key) {
  for (const LabelFieldDef& f : labelCatalogue(kind)) {
    if (key == f.key) return f.name;
  }
  for (const LabelFieldDef& f : extraNoteFields()) {
    if (key == f.key) return f.name;
  }
  return key;
}

const std::vector<LabelKind>& labelKinds() {
  static const std::vector<LabelKind> kinds = {
      {kLabelKindFeeder, "Feeder"},        {kLabelKindEquipment, "Equipment"},
      {0, "Panel"},                        {1, "Transformer"},
      {2, "Wireway"},                      {3, "Bus Gutter"},
      {4, "Enclosed Breaker"},             {6, "Transfer Switch"},              {7, "Generator"},
      {8, "Motor Control Center"},         {9, "Switchboard"},
      {kLabelKindLowVoltagePanel, "Low Voltage Panel"}, {11, "Recurring Panel Template"},
      {12, "Meter Center"},
  };
  return kinds;
}

const std::vector<std::string>& attachmentNames() {
  static const std::vector<std::string> names = {"Top Left",      "Top Center",    "Top Right",
                                                 "Middle Left",   "Middle Center", "Middle Right",
                                                 "Bottom Left",   "Bottom Center", "Bottom Right"};
  return names;
}

std::string attachmentName(int code) {
  if (code < 1 || code > 9) return attachmentNames()[0];
  return attachmentNames()[static_cast<size_t>(code - 1)];
}

int attachmentCode(const std::string& name) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string wanted = lower(name);
  for (size_t i = 0; i < attachmentNames().size(); ++i) {
    if (lower(attachmentNames()[i]) == wanted) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace qs::elec
