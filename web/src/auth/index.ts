export * from "./authStore";
export * from "./spaceStore";
export { clearSpaceScopedQueries, resetSpaceSelections } from "./spaceReset";
