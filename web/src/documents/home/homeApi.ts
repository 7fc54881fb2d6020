// Document calls that only the home makes.
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";

/** Moves documents to the trash; answers how many the server moved. */
export async function bulkDeleteDocuments(ids: readonly string[]): Promise<number> {
  const { data } = await apiClient.post<Envelope<{ processed?: number }>>(apiEndpoints.documents.bulkDelete, { ids });
  return data.data?.processed ?? 0;
}
