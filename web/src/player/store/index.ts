export * from "../../shared/songs";
export * from "./queueRules";
export * from "./persistence";
export * from "./playerStore";
