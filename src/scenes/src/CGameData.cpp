/*
 * Builds the shared game data object as a singleton under its class id, which GetInstance then
 * uses to look it up.
 */
#include "CGameData.h"

#include "GameSingleton.h"

CGameData::CGameData() : CSingleton(ClassId_CGameData) {}

CGameData::~CGameData() {}

CGameData* CGameData::GetInstance() { return GetGameSingleton<CGameData>(ClassId_CGameData); }
