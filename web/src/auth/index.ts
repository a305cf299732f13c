export * from "./authStore";
export * from "./spaceStore";
export { clearSpaceScopedQueries, resetSpaceSelections } from "./spaceReset";
export { useCloseOnSpaceSwitch } from "./useCloseOnSpaceSwitch";
